// CP437 and UTF-8 for the sysop's console, and for callers on UTF-8
// terminals (the /U switch). The door speaks CP437 bytes everywhere; the
// console is a UTF-8 terminal. These pieces do no I/O, so the tables and
// the stream rules are tested directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quentar {

// The UTF-8 text of the glyph a CP437 screen shows for `byte`: the smileys,
// suits and arrows for 1 to 31, ASCII for 32 to 126, the house for 127, the
// accented letters, box, block and shade characters and Greek letters for
// 128 to 255. Byte 0 shows as a blank.
std::string_view Cp437Glyph(unsigned char byte);

// The CP437 byte whose glyph is `codePoint`, or -1 when CP437 has none.
// ASCII maps to itself (controls included); a few look-alikes map to the
// glyph a CP437 screen would show for them (Greek beta to the sharp s, micro
// sign and Greek mu alike).
int Cp437FromCodePoint(uint32_t codePoint);

// Typed UTF-8 text as CP437: every character CP437 has becomes its byte,
// anything else (and malformed UTF-8) becomes "?".
std::string Utf8ToCp437(std::string_view utf8);

// Text as glyphs only, never as controls: every byte becomes its glyph, so
// an ESC, CR or LF in a name cannot move the cursor. Used for the status
// line.
std::string GlyphsOnly(std::string_view cp437);

// The door's ANSI byte stream (CP437) turned into what a UTF-8 terminal
// needs. Text bytes become their glyphs except BEL, BS, TAB, LF, CR, which
// stay controls; escape sequences (ESC [ ... final byte, ESC and one byte)
// pass unchanged. On the console "\e[2J" becomes a clear of rows 1 to 24
// that homes the cursor, because row 25 holds the status line; on a
// caller's screen it stays and is followed by a cursor home, since terminals
// other than ANSI.SYS leave the cursor where it was. A sequence may be
// split over calls.
class ConsoleTranslator {
 public:
  enum class Screen { kConsole, kCaller };
  explicit ConsoleTranslator(Screen screen = Screen::kConsole)
      : screen_(screen) {}
  // Appends the translation of `cp437` to `out`.
  void Feed(std::string_view cp437, std::string& out);

 private:
  enum class State { kText, kEscape, kCsi };
  void Text(unsigned char byte, std::string& out);
  Screen screen_;
  State state_ = State::kText;
  std::string sequence_;  // the escape sequence under way
};

// A caller's typed UTF-8, as it arrives: ASCII passes at once; each whole
// character becomes its CP437 byte, or "?" when CP437 has none or shows it
// for a control byte (1-31, 127: the note is never Enter, the arrow never
// Esc); a character split over calls waits for its rest. Malformed bytes (a
// stray continuation, a character cut short, an overlong form) give no key
// at all, so that nothing broken arrives together with the next key and
// takes it down as type-ahead.
class Utf8KeyReader {
 public:
  // Appends the CP437 keys that `utf8` completes to `keys`.
  void Feed(std::string_view utf8, std::string& keys);

 private:
  std::string pending_;  // the start of a character
  size_t length_ = 0;    // the bytes it will have
};

// Erases rows 1 to 24 in the current colours, row by row, and homes the
// cursor; row 25 is not touched.
const std::string& ClearTextRows();

}  // namespace quentar
