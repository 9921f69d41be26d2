// Numbers as the door reads and writes them in its text values.
#pragma once

#include <string>
#include <string_view>

namespace quentar {

// The decimal number the text begins with: blanks are ignored, a sign and a
// decimal point are allowed; 0 when the text does not begin with a number.
double ReadNumber(std::string_view text);

// A number as the door writes it: a blank in place of the sign (a minus sign
// for a negative value), then the shortest decimal text of the value. 2700
// gives " 2700", -3 gives "-3", 739.5 gives " 739.5".
std::string NumberText(double value);

// Whole numbers rounded half to even, as the door rounds settings.
long RoundWhole(double value);

// Letters a to z turned to upper case; every other byte kept.
std::string UpperAscii(std::string_view text);

}  // namespace quentar
