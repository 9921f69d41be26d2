// The sysop's keyboard decoder: special keys in every form, whole and in
// pieces, the lone ESC, typed UTF-8, and sequences it does not know.
#include "text/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quentar::test {
namespace {

std::string Scan(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

// Feeds every byte at `now` and returns the keys that came out.
std::vector<std::string> Keys(KeyDecoder& d, const std::string& bytes,
                              double now) {
  for (char c : bytes) d.Feed(static_cast<unsigned char>(c), now);
  std::vector<std::string> keys;
  while (d.HasKey()) keys.push_back(d.TakeKey());
  return keys;
}

std::vector<std::string> Keys(const std::string& bytes) {
  KeyDecoder d;
  return Keys(d, bytes, 0);
}

struct Special {
  const char* name;
  std::string bytes;
  int scan;
};

const Special kSpecials[] = {
    {"Up", "\x1b[A", 72},          {"Down", "\x1b[B", 80},
    {"Right", "\x1b[C", 77},       {"Left", "\x1b[D", 75},
    {"Up SS3", "\x1bOA", 72},      {"Left SS3", "\x1bOD", 75},
    {"Home", "\x1b[H", 71},        {"End", "\x1b[F", 79},
    {"Home SS3", "\x1bOH", 71},    {"End SS3", "\x1bOF", 79},
    {"Home ~", "\x1b[1~", 71},     {"End ~", "\x1b[4~", 79},
    {"Home rxvt", "\x1b[7~", 71},  {"End rxvt", "\x1b[8~", 79},
    {"Ins", "\x1b[2~", 82},        {"Del", "\x1b[3~", 83},
    {"PgUp", "\x1b[5~", 73},       {"PgDn", "\x1b[6~", 81},
    {"F1", "\x1bOP", 59},          {"F2", "\x1bOQ", 60},
    {"F3", "\x1bOR", 61},          {"F4", "\x1bOS", 62},
    {"F1 ~", "\x1b[11~", 59},      {"F4 ~", "\x1b[14~", 62},
    {"F5", "\x1b[15~", 63},        {"F6", "\x1b[17~", 64},
    {"F7", "\x1b[18~", 65},        {"F8", "\x1b[19~", 66},
    {"F9", "\x1b[20~", 67},        {"F10", "\x1b[21~", 68},
    {"F1 console", "\x1b[[A", 59}, {"F5 console", "\x1b[[E", 63},
    {"Ctrl-Up", "\x1b[1;5A", 72},  {"Shift-F1", "\x1b[1;2P", 59},
    {"Ctrl-Del", "\x1b[3;5~", 83},
};

TEST(KeyDecoder, EachSpecialKeyGivesZeroAndItsScanCode) {
  for (const Special& k : kSpecials) {
    EXPECT_EQ(Keys(k.bytes), std::vector<std::string>{Scan(k.scan)}) << k.name;
  }
}

TEST(KeyDecoder, ASequenceArrivingInPiecesIsStillOneKey) {
  for (const Special& k : kSpecials) {
    KeyDecoder d;
    double t = 0;
    std::vector<std::string> got;
    for (char c : k.bytes) {
      // Each piece within the lone-ESC wait of the one before.
      t += 0.04;
      d.Expire(t);
      for (auto& key : Keys(d, std::string(1, c), t)) got.push_back(key);
    }
    d.Expire(t + 1);
    EXPECT_EQ(got, std::vector<std::string>{Scan(k.scan)}) << k.name;
    EXPECT_FALSE(d.HasKey()) << k.name;
  }
}

TEST(KeyDecoder, AnEscWithNothingAfterItBecomesTheEscKeyOnlyAfterTheWait) {
  KeyDecoder d;
  d.Feed(27, 10.0);
  d.Expire(10.0);
  EXPECT_FALSE(d.HasKey());
  EXPECT_NEAR(d.SecondsToExpiry(10.0), KeyDecoder::kLoneEscapeSeconds, 1e-9);
  d.Expire(10.0 + KeyDecoder::kLoneEscapeSeconds / 2);
  EXPECT_FALSE(d.HasKey());
  d.Expire(10.0 + KeyDecoder::kLoneEscapeSeconds);
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.TakeKey(), "\x1b");
  EXPECT_LT(d.SecondsToExpiry(11.0), 0);
  // Nothing left over to settle later.
  d.Expire(20.0);
  EXPECT_FALSE(d.HasKey());
}

// Alt and a letter, as a terminal sends it (ESC and the letter), is the PC
// key: byte 0 and the scan code of Alt and that letter. The sysop's keys
// are Alt-C and Alt-H.
TEST(KeyDecoder, EscAndALetterIsAltAndThatLetter) {
  struct Case {
    const char* bytes;
    int scan;
  } cases[] = {{"\x1b"
                "c",
                46},
               {"\x1b"
                "C",
                46},
               {"\x1b"
                "h",
                35},
               {"\x1b"
                "q",
                16},
               {"\x1b"
                "p",
                25},
               {"\x1b"
                "a",
                30},
               {"\x1b"
                "l",
                38},
               {"\x1b"
                "z",
                44},
               {"\x1b"
                "m",
                50}};
  for (const Case& c : cases) {
    EXPECT_EQ(Keys(c.bytes), std::vector<std::string>{Scan(c.scan)})
        << c.bytes + 1;
  }
  // "ESC O" still starts the keypad's sequences.
  EXPECT_EQ(Keys("\x1bOP"), std::vector<std::string>{Scan(59)});
}

TEST(KeyDecoder, BytesAfterAnEscThatStartNoSequenceAreKeysOfTheirOwn) {
  EXPECT_EQ(Keys("\x1b"
                 "1"),
            (std::vector<std::string>{"\x1b", "1"}));
  EXPECT_EQ(Keys("\x1b\x1b[A"), (std::vector<std::string>{"\x1b", Scan(72)}));
  EXPECT_EQ(Keys("\x1b\r"), (std::vector<std::string>{"\x1b", "\r"}));
}

TEST(KeyDecoder, UnknownOrBrokenSequencesLeaveNoStrayKeys) {
  EXPECT_TRUE(Keys("\x1b[200~").empty());  // bracketed paste start
  EXPECT_TRUE(Keys("\x1b[99~").empty());
  EXPECT_TRUE(Keys("\x1b[Z").empty());  // back-tab
  EXPECT_TRUE(Keys("\x1bOz").empty());
  EXPECT_TRUE(Keys("\x1b[[Z").empty());
  EXPECT_TRUE(Keys("\x1b[" + std::string(40, '1') + "~").empty());
  // A sequence broken off by a control: the control still counts.
  EXPECT_EQ(Keys("\x1b[1\r"), std::vector<std::string>{"\r"});
  // An unfinished sequence that stalls is dropped, not turned into keys.
  KeyDecoder d;
  Keys(d, "\x1b[1", 0);
  d.Expire(1.0);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(Keys(d, "q", 1.0), std::vector<std::string>{"q"});
}

TEST(KeyDecoder, ModifiersCountUpToTheLongestSequenceAndNoFurther) {
  // 14 parameter bytes still make a key; one more and the whole sequence
  // is swallowed, but the key after it survives.
  std::string fourteen = "1;" + std::string(12, '5');
  EXPECT_EQ(Keys("\x1b[" + fourteen + "A"), std::vector<std::string>{Scan(72)});
  EXPECT_EQ(Keys("\x1b[" + fourteen + "5Ax"), std::vector<std::string>{"x"});
  EXPECT_EQ(Keys("\x1b[003~"), std::vector<std::string>{Scan(83)});
  EXPECT_TRUE(Keys("\x1b[0003~").empty());
  EXPECT_TRUE(Keys("\x1b[2;5A").empty());  // not a key with a first number
  EXPECT_EQ(Keys("\x1bO5P"), std::vector<std::string>{Scan(59)});
  // The console's F-key form ends at whatever byte follows "ESC [ [".
  EXPECT_EQ(Keys("\x1b[[\rx"), std::vector<std::string>{"x"});
}

TEST(KeyDecoder, AStalledCharacterIsUnfinishedUntilTheWaitThenDropped) {
  KeyDecoder d;
  Keys(d, "\xC3", 2.0);
  EXPECT_NEAR(d.SecondsToExpiry(2.01), KeyDecoder::kLoneEscapeSeconds - 0.01,
              1e-9);
  // Its next byte within the wait still completes it.
  EXPECT_EQ(Keys(d, "\xA9", 2.04), std::vector<std::string>{"\x82"});
  EXPECT_LT(d.SecondsToExpiry(2.04), 0);
  Keys(d, "\xC3", 3.0);
  d.Expire(3.1);
  EXPECT_LT(d.SecondsToExpiry(3.1), 0);
  EXPECT_TRUE(Keys(d, "\xA9", 3.1).empty());  // now a stray byte
}

TEST(KeyDecoder, PlainKeysEnterBackspaceAndTypedLetters) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"\r", {"\r"}},
      {"3q ", {"3", "q", " "}},
      {"\x7f", {"\b"}},                   // Backspace as a PC gives it
      {std::string(1, '\0'), {Scan(3)}},  // Ctrl-@
      {"\x03", {"\x03"}},
      {"é", {"\x82"}},
      {"ü\xC3\x9C", {"\x81", "\x9A"}},  // ü Ü
      {"░", {"\xB0"}},
      {"日x", {"x"}},  // no CP437 glyph: no key
      {"\xC3"
       "a",
       {"a"}},       // a character cut short
      {"\x9A", {}},  // a stray continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Keys(c.bytes), c.keys) << c.bytes;
  }
}

TEST(KeyDecoder, TakeKeyGivesKeysInOrderAndClearForgetsEverything) {
  KeyDecoder d;
  Keys(d, "", 0);
  d.Feed('a', 0);
  d.Feed(27, 0);
  d.Feed('[', 0);
  d.Feed('B', 0);
  d.Feed('b', 0);
  EXPECT_EQ(d.TakeKey(), "a");
  EXPECT_EQ(d.TakeKey(), Scan(80));
  EXPECT_EQ(d.TakeKey(), "b");
  EXPECT_EQ(d.TakeKey(), "");
  d.Feed('c', 1);
  d.Feed(27, 1);
  d.Clear();
  d.Expire(5);
  EXPECT_FALSE(d.HasKey());
}

TEST(KeyDecoder, APasteFloodIsBoundedAndKeepsTheFirstKeys) {
  KeyDecoder d;
  std::vector<std::string> keys = Keys(d, "x" + std::string(1000, 'y'), 0);
  ASSERT_EQ(keys.size(), KeyDecoder::kMostKeys);
  EXPECT_EQ(keys.front(), "x");
  EXPECT_EQ(Keys(d, "z", 1), std::vector<std::string>{"z"});
  d.Expire(5);
  EXPECT_FALSE(d.HasKey());
}

}  // namespace
}  // namespace quentar::test
