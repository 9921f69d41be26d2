// The telnet filter on the caller's connection: what real clients send after
// the greeting, Enter in its telnet forms, subnegotiations, negotiation that
// must settle without looping, and all of it cut into reads anywhere.
#include "text/telnet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace quentar::test {
namespace {

using namespace std::string_literals;

constexpr int kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
              kSb = 250, kGa = 249, kEl = 248, kEc = 247, kAyt = 246, kAo = 245,
              kIp = 244, kBrk = 243, kDm = 242, kNop = 241, kSe = 240;
constexpr int kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kLinemode = 34;

// Takes ints because the telnet commands, 240 to 255, lie above 127, where a brace list of signed
// chars would be a narrowing error. Each value is appended as one char, so a 0 stays in the string
// as a byte of its own.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

std::string Cmd(int verb, int option) { return B({kIac, verb, option}); }

// Both outputs of one stream. They are compared together, so a stream that gives the right keys
// still fails when the filter answers too much or too little.
struct Result {
  std::string keys;
  std::string replies;
  bool operator==(const Result& o) const {
    return keys == o.keys && replies == o.replies;
  }
};

// Shows bytes as numbers, so that a failure can be read.
std::ostream& operator<<(std::ostream& os, const Result& r) {
  // The cast through unsigned char prints IAC as 255; where char is signed, a direct cast to int
  // would print -1.
  auto show = [&os](const std::string& s) {
    for (char c : s) {
      os << static_cast<int>(static_cast<unsigned char>(c)) << ' ';
    }
  };
  os << "keys [ ";
  show(r.keys);
  os << "] replies [ ";
  show(r.replies);
  return os << "]";
}

// A fresh filter (the greeting gone out) fed the pieces one read each.
Result Feed(const std::vector<std::string>& pieces) {
  // One filter serves all the pieces, so whatever a piece leaves open, such as a lone CR or half a
  // command, is carried into the next. Receive appends to both strings, and r ends up with the
  // output of the whole stream.
  TelnetFilter filter;
  Result r;
  for (const std::string& piece : pieces) {
    filter.Receive(piece, r.keys, r.replies);
  }
  return r;
}

// `bytes` is what the client sends and `replies` what must go back to it; an empty `replies` means
// the filter has to stay silent.
struct Case {
  const char* name;
  std::string bytes;
  std::string keys;
  std::string replies;
};

// In the first case DO ECHO, DO SGA and WILL SGA merely accept the greeting and get no reply,
// while NAWS, TTYPE and LINEMODE are each refused with DONT. Silence for an option already in the
// state asked for keeps the two sides from answering each other forever. Literals that hold a NUL
// carry the s suffix, because a plain literal would end there when made into a string. In the case
// of a CR before anything else, the four Enters after the q come from CR, CR LF, CR and CR NUL.
const Case kCases[] = {
    {"a PuTTY-like client's opening",
     Cmd(kDo, kEcho) + Cmd(kDo, kSga) + Cmd(kWill, kSga) + Cmd(kWill, kNaws) +
         B({kIac, kSb, kNaws, 0, 80, 0, 24, kIac, kSe}) + Cmd(kWill, kTtype) +
         Cmd(kWill, kLinemode) + "n",
     "n", Cmd(kDont, kNaws) + Cmd(kDont, kTtype) + Cmd(kDont, kLinemode)},
    {"a client that asks first and acknowledges later",
     Cmd(kWill, kNaws) + Cmd(kDo, kTtype) + Cmd(kDo, kEcho) + Cmd(kWill, kSga),
     "", Cmd(kDont, kNaws) + Cmd(kWont, kTtype)},
    {"plain keys", "abc 1\x1b[A\x08\x7f", "abc 1\x1b[A\x08\x7f", ""},
    {"IAC IAC is the key 0xFF", "a" + B({kIac, kIac}) + "b" + B({kIac, kIac}),
     "a" + B({kIac}) + "b" + B({kIac}), ""},
    {"CR NUL and CR LF are one Enter each", "x\r\0y\r\nz"s, "x\ry\rz", ""},
    {"a CR before anything else stays a CR", "\rq\r\r\n\r\r\0"s, "\rq\r\r\r\r",
     ""},
    {"a NUL on its own is dropped, an LF on its own kept", "\0a\0\nb"s, "a\nb",
     ""},
    {"a command between CR and LF leaves one Enter",
     "\r" + B({kIac, kNop}) + "\n" + "\r" + Cmd(kDo, kEcho) + "\0"s, "\r\r",
     ""},
    {"a CR then IAC IAC is CR and 0xFF", "\r" + B({kIac, kIac}) + "\n",
     "\r" + B({kIac}) + "\n", ""},
    {"commands in the data are dropped",
     "a" + B({kIac, kNop}) + "b" + B({kIac, kGa, kIac, kAyt, kIac, kIp}) + "c" +
         B({kIac, kBrk, kIac, kDm, kIac, kAo, kIac, kEc, kIac, kEl}) +
         B({kIac, kSe, kIac, 'A', kIac, 0}) + "d",
     "abcd", ""},
    {"a subnegotiation is skipped, IAC IAC and a bare SE in it too",
     "k" + B({kIac, kSb, kTtype, 0, 'x', kIac, kIac, kSe, kIac, kIac, 13}) +
         B({kIac, kSe}) + "m",
     "km", ""},
    {"an empty subnegotiation", B({kIac, kSb, kIac, kSe}) + "k", "k", ""},
    {"a command inside a subnegotiation ends it and counts",
     B({kIac, kSb, kNaws, 0, 80}) + Cmd(kWill, kTtype) + "k", "k",
     Cmd(kDont, kTtype)},
    {"IAC SB inside a subnegotiation starts another",
     B({kIac, kSb, kNaws, 0, kIac, kSb, kTtype, 'x', kIac, kSe}) + "k", "k",
     ""},
    {"each DO of an unknown option is refused",
     Cmd(kDo, kTtype) + Cmd(kDo, kTtype) + Cmd(kDo, 0), "",
     Cmd(kWont, kTtype) + Cmd(kWont, kTtype) + Cmd(kWont, 0)},
    {"option 255 is an option like any other",
     Cmd(kDo, kIac) + Cmd(kWill, kIac) + B({kIac, kIac}), B({kIac}),
     Cmd(kWont, kIac) + Cmd(kDont, kIac)},
    {"DONT and WONT of what is off need no answer",
     Cmd(kDont, kTtype) + Cmd(kWont, kNaws) + Cmd(kWont, kEcho), "", ""},
    {"repeated DO ECHO and DO SGA get nothing",
     Cmd(kDo, kEcho) + Cmd(kDo, kEcho) + Cmd(kDo, kSga) + Cmd(kDo, kEcho) +
         Cmd(kDo, kSga),
     "", ""},
    {"DONT ECHO after DO ECHO, then DO ECHO again",
     Cmd(kDo, kEcho) + Cmd(kDont, kEcho) + Cmd(kDont, kEcho) + Cmd(kDo, kEcho) +
         Cmd(kDo, kEcho),
     "", Cmd(kWont, kEcho) + Cmd(kWill, kEcho)},
    {"DONT ECHO as the answer to the greeting refuses it",
     Cmd(kDont, kEcho) + Cmd(kDont, kSga) + Cmd(kDo, kEcho), "",
     Cmd(kWill, kEcho)},
    {"DONT SGA after DO SGA", Cmd(kDo, kSga) + Cmd(kDont, kSga), "",
     Cmd(kWont, kSga)},
    {"the client's SGA off and on again",
     Cmd(kWill, kSga) + Cmd(kWont, kSga) + Cmd(kWont, kSga) + Cmd(kWill, kSga) +
         Cmd(kWill, kSga),
     "", Cmd(kDont, kSga) + Cmd(kDo, kSga)},
    {"WONT SGA as the answer to the greeting refuses it",
     Cmd(kWont, kSga) + Cmd(kWill, kSga), "", Cmd(kDo, kSga)},
    {"the client may not echo", Cmd(kWill, kEcho) + Cmd(kWill, kEcho), "",
     Cmd(kDont, kEcho) + Cmd(kDont, kEcho)},
    {"negotiation between keys",
     "y" + Cmd(kWill, kNaws) + "e\r" + Cmd(kDo, kEcho) + "\ns", "ye\rs",
     Cmd(kDont, kNaws)},
};

TEST(TelnetFilter, EachStreamGivesItsKeysAndReplies) {
  for (const Case& c : kCases) {
    EXPECT_EQ(Feed({c.bytes}), (Result{c.keys, c.replies})) << c.name;
  }
}

TEST(TelnetFilter, TheSameComesOutWhereverTheReadsCutTheStream) {
  for (const Case& c : kCases) {
    Result whole{c.keys, c.replies};
    std::vector<std::string> bytes;
    // The count-and-char form makes a one-byte string even of a NUL.
    for (char b : c.bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(Feed(bytes), whole) << c.name << ", a byte at a time";
    // Both ends are included: a cut at 0 or at the full length makes one of the two reads empty,
    // and an empty read must change nothing.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      EXPECT_EQ(Feed({c.bytes.substr(0, cut), c.bytes.substr(cut)}), whole)
          << c.name << ", cut after " << cut;
    }
  }
}

TEST(TelnetFilter, ALoneIacAtTheEndOfAReadWaitsForTheNext) {
  TelnetFilter filter;
  std::string keys, replies;
  filter.Receive("a" + B({kIac}), keys, replies);
  EXPECT_EQ(keys, "a");
  // This completes the pair begun in the read before and gives one 0xFF key. The a is still in
  // keys because Receive appends.
  filter.Receive(B({kIac}), keys, replies);
  EXPECT_EQ(keys, "a" + B({kIac}));
  // IAC, DO and TTYPE now come one byte per read. None of them may turn up among the keys, and
  // together they bring a single refusal.
  filter.Receive(B({kIac}), keys, replies);
  filter.Receive(B({kDo}), keys, replies);
  filter.Receive(B({kTtype}), keys, replies);
  EXPECT_EQ(keys, "a" + B({kIac}));
  EXPECT_EQ(replies, Cmd(kWont, kTtype));
}

TEST(TelnetFilter, ASubnegotiationWithoutEndIsGivenUpAfterItsBound) {
  const size_t most = TelnetFilter::kMostSubnegotiationBytes;
  const std::string open = B({kIac, kSb, kTtype});
  struct Bound {
    const char* name;
    std::string bytes;
    std::string keys;
  };
  // If the bound is 256, the first case sends the option and 255 x, so the k of "keys" is the
  // first byte outside. In the third, the option, 253 x, one IAC pair and the z make exactly 256;
  // were the pair counted as two, the bound would be reached before the z, and the z would come
  // out as a key.
  const Bound bounds[] = {
      // The option byte counts as one of the bytes.
      {"at the bound, the next bytes are keys",
       open + std::string(most - 1, 'x') + "keys", "keys"},
      {"just within, still skipped to its end",
       open + std::string(most - 2, 'x') + B({kIac, kSe}) + "k", "k"},
      {"IAC IAC counts once",
       open + std::string(most - 3, 'x') + B({kIac, kIac}) + "z" +
           B({kIac, kSe}) + "k",
       "k"},
      {"a command right after the bound is a command",
       open + std::string(most - 1, 'x') + Cmd(kDo, kEcho) + "k", "k"},
  };
  for (const Bound& b : bounds) {
    EXPECT_EQ(Feed({b.bytes}).keys, b.keys) << b.name;
    // Fed singly, the bytes must reach the bound at the same place, so the count has to last from
    // one read to the next.
    std::vector<std::string> bytes;
    for (char c : b.bytes) bytes.emplace_back(1, c);
    EXPECT_EQ(Feed(bytes).keys, b.keys) << b.name << ", a byte at a time";
  }
}

// A client that opens a subnegotiation and never ends it costs the caller
// at most 256 bytes, or one second, of keys.
TEST(TelnetFilter, AnEndlessSubnegotiationSwallowsAtMost256BytesOrASecond) {
  const std::string open = B({kIac, kSb, kNaws});
  // The option byte and 255 x make 256. The number is written out here instead of taken from the
  // constant, so a changed constant fails this line.
  EXPECT_EQ(Feed({open + std::string(255, 'x') + "keys"}).keys, "keys");

  // One call of Receive, with `at` handed over as its time in seconds.
  struct Read {
    double at;
    std::string bytes;
    std::string keys;  // the keys this read gives
  };
  // The second runs from the IAC SB and not from the latest byte: opened at 10.0, the
  // subnegotiation still swallows the y at 10.5, yet the n at 11.0, exactly one second on, is a
  // key. In the fourth case an IAC kept past the limit would turn the Y into a command and lose
  // it.
  struct Case {
    const char* name;
    std::vector<Read> reads;
  } cases[] = {
      {"keys a second after the IAC SB count",
       {{10.0, open + "ab", ""}, {10.5, "y", ""}, {11.0, "n", "n"}}},
      {"an end within the second is still its end",
       {{10.0, open, ""}, {10.9, "xy" + B({kIac, kSe}) + "k", "k"}}},
      {"an end that comes too late is a stray SE",
       {{10.0, open, ""}, {11.5, "q" + B({kIac, kSe}) + "k", "qk"}}},
      {"an IAC waiting inside it is forgotten with it",
       {{10.0, open + B({kIac}), ""}, {12.0, "Y", "Y"}}},
      {"the next one has its own second",
       {{10.0, open + "a" + B({kIac, kSe}) + "1", "1"},
        {30.0, open, ""},
        {30.5, "2", ""},
        {31.0, "3", "3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetFilter filter;
    for (const Read& r : c.reads) {
      // Fresh strings for each read show what that read alone gives, while the filter, and with it
      // the running second, lasts for the whole case.
      std::string keys, replies;
      filter.Receive(r.bytes, keys, replies, r.at);
      EXPECT_EQ(keys, r.keys) << "at " << r.at;
      EXPECT_EQ(replies, "");
    }
  }
}

// These three requests are why DO ECHO, DO SGA and WILL SGA from a client need no reply: they are
// its answers. The comparison also fixes their order.
TEST(TelnetFilter, TheGreetingOffersEchoAndSgaAndAsksForSga) {
  EXPECT_EQ(TelnetFilter::Greeting(),
            Cmd(kWill, kEcho) + Cmd(kWill, kSga) + Cmd(kDo, kSga));
}

// A data byte of 255 must be doubled or the client would take it for the start of a command. In
// the last case 254 and 240 pass unchanged, since they mean something only after an IAC, and CR LF
// gets no added NUL.
TEST(TelnetFilter, EscapeDoublesIacAndNothingElse) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain \r\n\x1b[0m", "plain \r\n\x1b[0m"},
      {B({kIac}), B({kIac, kIac})},
      {"a" + B({kIac, kIac}) + "b", "a" + B({kIac, kIac, kIac, kIac}) + "b"},
      {B({0, kDont, kSe, kIac, 1}), B({0, kDont, kSe, kIac, kIac, 1})},
  };
  for (const auto& c : cases) EXPECT_EQ(TelnetFilter::Escape(c.in), c.out);
}

TEST(TelnetFilter, EscapedBytesAreReadBackAsTheSameKeys) {
  // Every byte but NUL (no key) once, so CR is followed by a plain byte.
  std::string all;
  // Ascending order puts LF before CR, so the two never form a CR LF that would be read back as
  // one key.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Feed({TelnetFilter::Escape(all)}), (Result{all, ""}));
}

}  // namespace
}  // namespace quentar::test
