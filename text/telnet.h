// The telnet protocol on a caller's connection: the board hands the door the
// caller's TCP socket, and the caller's telnet client speaks telnet on it.
// Every byte read goes through TelnetFilter::Receive, every byte written
// through TelnetFilter::Escape. Pure state: it never reads or writes by
// itself, so it is tested with scripted bytes.
//
// The door opens with Greeting(): it offers to echo (WILL ECHO) and to send
// no go-aheads (WILL SUPPRESS-GO-AHEAD) and asks the client for the same
// (DO SUPPRESS-GO-AHEAD), so that the client sends each key as it is typed
// and shows only what the door sends back.
//
// What Receive does with the client's bytes:
// - a data byte is a key; IAC IAC is the key 0xFF;
// - CR LF and CR NUL are one Enter: the CR is the key, the LF or NUL after
//   it is dropped, also when it comes in the next call or after a command.
//   A NUL not after a CR is the telnet no-op and carries no key: dropped.
//   An LF not after a CR is a key like any other;
// - WILL, WONT, DO and DONT are answered as RFC 1143 has it, so that no
//   exchange loops: an answer goes out only when a request turns a side
//   the door counted as on off or the other way round, never for a request
//   that changes nothing, nor for the client's answer (yes or no) to the
//   greeting. DO ECHO and DO SUPPRESS-GO-AHEAD are taken (WILL when the
//   door's side was off), their DONT turns it off (WONT when it was on).
//   WILL SUPPRESS-GO-AHEAD is taken (DO when it was off), its WONT turns it
//   off (DONT when it was on). Every other DO gets WONT and every other
//   WILL gets DONT, each time it comes (a refusal asks for nothing, so this
//   cannot loop either); every other DONT and WONT gets nothing;
// - a subnegotiation, IAC SB ... IAC SE, is skipped whole, IAC IAC in it
//   included. IAC and any command but SE inside one ends it as malformed and
//   the command counts as usual. One that runs kMostSubnegotiationBytes, or
//   kMostSubnegotiationSeconds, without its end is given up: the bytes after
//   those, or received after that time, are keys again (a client that never
//   ends one cannot swallow the caller's keys);
// - every other command (NOP, GA, DM, BRK, IP, AO, AYT, EC, EL, SE outside a
//   subnegotiation, or a byte that names no command) is dropped: IP, the
//   client's Ctrl-C, does not become the key 3, and AYT gets no answer.
// A command, a subnegotiation or a CR cut off at the end of one call is
// resumed by the next, so the keys and replies do not depend on how the
// bytes were cut into reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quentar {

class TelnetFilter {
 public:
  // Bytes of a subnegotiation (after IAC SB, an IAC IAC in it counting
  // once) skipped at most before the filter takes it for broken and goes
  // back to keys; the longest the door takes part in has a handful.
  static constexpr size_t kMostSubnegotiationBytes = 256;
  // Seconds from the IAC SB after which bytes received are keys again.
  static constexpr double kMostSubnegotiationSeconds = 1.0;

  // What the door sends first: IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD,
  // IAC DO SUPPRESS-GO-AHEAD. The filter's answers assume it went out.
  static std::string Greeting();

  // Bytes received from the client: the caller's keys are appended to
  // `keys`, the door's answers to the client's negotiation to `replies`
  // (to be sent back as they are). Each reply is one whole three-byte
  // command answering one command received, so the replies are never longer
  // than the bytes that asked for them. `now` is when the bytes were read
  // (monotonic seconds), for the subnegotiation's time bound.
  void Receive(std::string_view bytes, std::string& keys, std::string& replies,
               double now = 0);

  // Bytes the door sends, with every 0xFF (IAC, also a CP437 glyph)
  // doubled; nothing else changes.
  static std::string Escape(std::string_view bytes);

 private:
  // Where the filter stands between bytes.
  enum class State {
    kData,     // between keys
    kCommand,  // after IAC
    kOption,   // after IAC WILL, WONT, DO or DONT: the option comes next
    kSub,      // inside IAC SB ... IAC SE
    kSubIac,   // after an IAC inside a subnegotiation
  };

  // One side of an option the door takes part in (RFC 1143's states,
  // without the queue: the door never changes its mind).
  enum class Side {
    kNo,       // off
    kWantYes,  // asked for in the greeting, no answer yet
    kYes,      // on
  };

  // The other side asks for an option on or off (or says it is off); true
  // when the door has to answer, that is when it had counted the side the
  // other way round.
  static bool TurnOn(Side& side);
  static bool TurnOff(Side& side);

  void Data(unsigned char byte, std::string& keys);
  void Key(unsigned char byte, std::string& keys);
  void Command(unsigned char byte, std::string& keys);
  void Sub(unsigned char byte, std::string& keys);
  void SubIac(unsigned char byte, std::string& keys);
  void Negotiate(unsigned char option, std::string& replies);

  State state_ = State::kData;
  bool afterCr_ = false;            // an LF or NUL next belongs to the CR
  unsigned char verb_ = 0;          // kOption: WILL, WONT, DO or DONT
  size_t subBytes_ = 0;             // kSub, kSubIac: bytes skipped so far
  double subStartedAt_ = 0;         // kSub, kSubIac: when its IAC SB was read
  double now_ = 0;                  // when the bytes under way were read
  Side ourEcho_ = Side::kWantYes;   // the door echoes
  Side ourSga_ = Side::kWantYes;    // the door sends no go-aheads
  Side theirSga_ = Side::kWantYes;  // the client sends no go-aheads
};

}  // namespace quentar
