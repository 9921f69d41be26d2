// Text from outside the door (a caller's name from the dropfile or the user
// file, a date from a record) as the door shows it or writes it into a
// bulletin that boards show to everyone.
#pragma once

#include <string>
#include <string_view>

namespace quentar {

// The byte that stands in for one a terminal would act on.
inline constexpr char kStandInByte = '?';

// True for a byte that an ANSI terminal acts on instead of showing: NUL,
// BEL to SI (bell, backspace, tab, line feeds, form feed, carriage return,
// the character-set shifts), CAN and SUB (which cut an escape sequence
// short), ESC and DEL. The other bytes below 32 are CP437 glyphs that ANSI
// terminals show (the suits among them) and stay.
inline bool TerminalActsOn(unsigned char byte) {
  return byte == 0 || (byte >= 7 && byte <= 15) || byte == 24 || byte == 26 ||
         byte == 27 || byte == 127;
}

// The text with every byte a terminal acts on replaced by kStandInByte, so
// that it cannot move the cursor, clear a screen, retitle a window or add a
// line. Same length as the text.
inline std::string PrintableText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (TerminalActsOn(static_cast<unsigned char>(c))) c = kStandInByte;
  }
  return out;
}

}  // namespace quentar
