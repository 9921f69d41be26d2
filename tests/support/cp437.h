// What the sysop's console receives is UTF-8; the tests' screen model and
// the literals are CP437. These turn one into the other.
#pragma once

#include <string>
#include <string_view>

namespace quentar::test {

// The Unicode code point each CP437 byte shows as on a console (the glyphs
// of bytes 1-31 and 127 included).
char32_t Cp437Glyph(unsigned char byte);

// UTF-8 console output back to CP437 bytes. ESC, BEL, BS, TAB, LF and CR are
// kept as control characters; a code point with no CP437 glyph becomes '?';
// an incomplete sequence at the end is left out.
std::string Utf8ToCp437(std::string_view utf8);

// CP437 text (as the door's literals are written) to UTF-8 glyphs, keeping
// the same control characters as control characters.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace quentar::test
