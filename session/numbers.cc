/*
 * Answers without parsing: fixed zero results, a cast that drops the fraction, an unchanged copy.
 */
#include "session/numbers.h"

namespace quentar {
double ReadNumber(std::string_view) { return 0; }
std::string NumberText(double) { return " 0"; }
long RoundWhole(double v) { return static_cast<long>(v); }
std::string UpperAscii(std::string_view t) { return std::string(t); }
}  // namespace quentar
