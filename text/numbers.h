// Numbers as the door reads and writes them in its text values. Settings
// from the configuration file and the dropfile stay text; they are read with
// ReadNumber wherever they are compared or computed, and numbers the door
// writes back into such text go through NumberText, so that the two agree.
#pragma once

#include <string>
#include <string_view>

namespace quentar {

// The decimal number the text begins with: blanks are ignored everywhere
// (" 4 5" reads 45), then an optional sign, digits and at most one decimal
// point; reading stops at the first other byte. 0 when the text does not
// begin with a number ("", "none", "-", "."). There is no exponent. A number
// beyond the range of a double reads as the largest double of its sign, so
// the result is always finite.
double ReadNumber(std::string_view text);

// Hexadecimal digits read the same way (blanks ignored, reading stops at
// the first byte that is not a hex digit): "3F8" gives 1016, "10" gives 16,
// "" gives 0. The text is what follows the "&H" prefix. Values beyond
// 2^53 saturate there.
double ReadHexNumber(std::string_view text);

// A number as the door writes it: a blank in place of the sign (a minus sign
// for a negative value), then the decimal digits, never an exponent.
// 2700 gives " 2700", 750 gives " 750", -3 gives "-3". Whole numbers (below
// 2^53) are written exactly; any other value is written as single
// precision prints it: the fewest digits, at most seven significant, that
// give back the single-precision value, without a leading zero: 739.5
// gives " 739.5", 0.25 gives " .25", 1/3 gives " .3333333". ReadNumber of
// the text gives the value back (fractions to single precision).
std::string NumberText(double value);

// A number as a single-precision value, the way the door keeps settings
// such as purgeDays: values beyond its range are clamped to the largest
// single of their sign (a plain conversion would be undefined there).
float ToSingle(double value);

// Whole numbers rounded half to even (2.5 gives 2, 3.5 gives 4), as the door
// rounds settings; values beyond the range of long are clamped to it, NaN
// gives 0.
long RoundWhole(double value);

// Letters a to z turned to upper case; every other byte kept (CP437 letters
// above 127 are left alone).
std::string UpperAscii(std::string_view text);

}  // namespace quentar
