// A date and time of day as calendar fields, for the clock tests.
#pragma once

#include <ctime>

namespace quentar::test {

inline std::tm Calendar(int year, int month, int day, int h = 0, int m = 0,
                        int s = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  return t;
}

}  // namespace quentar::test
