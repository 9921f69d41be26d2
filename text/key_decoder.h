// The sysop's keyboard as the door knows it: bytes from a UTF-8 terminal in,
// PC keys out. Fed one byte at a time with the moment it was read; it never
// reads by itself, so it is tested with scripted bytes and times.
//
// Keys given out:
// - a special key's escape sequence becomes byte 0 and the key's PC scan
//   code: Up 72, Down 80, Right 77, Left 75, Home 71, End 79, PgUp 73,
//   PgDn 81, Ins 82, Del 83, F1-F10 59-68 (the "ESC [ A", "ESC O A",
//   "ESC [ 1 ~", "ESC [ 11 ~", "ESC O P" and Linux console "ESC [ [ A"
//   forms; modifier parameters such as "ESC [ 1 ; 5 A" are ignored);
// - ESC and a letter (what a terminal sends for Alt and the letter, an "O"
//   aside, which starts a sequence) becomes byte 0 and the PC scan code of
//   Alt and that letter: Alt-C 46, Alt-H 35, and so on (16-25 for Q to P,
//   30-38 for A to L, 44-50 for Z to M);
// - an ESC followed by no further byte within kLoneEscapeSeconds is the key
//   ESC (27); ESC followed by another byte that starts no sequence is ESC,
//   then that byte's key;
// - a UTF-8 character becomes its CP437 byte, or nothing when CP437 has none;
// - Backspace (127) becomes 8 as on a PC; Ctrl-@ (0) becomes 0 and 3;
// - every other byte is its own key (Enter is CR, 13).
// Unknown sequences are swallowed whole, so they never turn into stray keys.
#pragma once

#include <deque>
#include <string>

namespace quentar {

class KeyDecoder {
 public:
  static constexpr double kLoneEscapeSeconds = 0.05;
  // Keys kept waiting at most; more (a paste) are dropped, as a full PC
  // keyboard buffer would.
  static constexpr size_t kMostKeys = 64;

  // Feeds one byte read at `now` (monotonic seconds).
  void Feed(unsigned char byte, double now);
  // Settles what has waited kLoneEscapeSeconds since its last byte: a lone
  // ESC becomes the key ESC; an unfinished sequence or character is dropped.
  void Expire(double now);
  bool HasKey() const { return !keys_.empty(); }
  // The oldest key; empty when there is none.
  std::string TakeKey();
  // Seconds from `now` until Expire settles the unfinished bytes; negative
  // when nothing is unfinished.
  double SecondsToExpiry(double now) const;
  // Forgets every key and unfinished byte.
  void Clear();

 private:
  // Where the decoder stands between bytes. Every state but kGround holds
  // unfinished bytes that Expire settles.
  enum class State {
    kGround,    // between keys
    kUtf8,      // inside a UTF-8 character
    kEscape,    // after ESC
    kCsi,       // after ESC [, in its parameters
    kConsoleF,  // after ESC [ [ (Linux console F1-F5)
    kSs3,       // after ESC O
  };

  void Ground(unsigned char byte);
  void Utf8(unsigned char byte);
  void Escape(unsigned char byte);
  void Csi(unsigned char byte);
  void Ss3(unsigned char byte);
  void ConsoleF(unsigned char byte);
  void FinishCsi(char final);
  void Finish(const std::string& key);

  std::deque<std::string> keys_;
  State state_ = State::kGround;
  std::string utf8_;       // kUtf8: the character's bytes so far
  size_t utf8Length_ = 0;  // kUtf8: its full length
  std::string params_;     // kCsi: the parameter bytes so far
  bool overlong_ = false;  // kCsi: too many parameters to be a key
  double lastByteAt_ = 0;
};

}  // namespace quentar
