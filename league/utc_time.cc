/*
 * Turns a Unix time into UTC calendar text: both formatters take their fields from CivilOf, which
 * counts years from 1 March so that a leap day falls last.
 */
#include "league/utc_time.h"

#include <cstdio>

namespace quentar {
namespace {

struct Civil {
  int64_t year, month, day, seconds;  // seconds into the day
  int64_t weekday;                    // 0 Sunday
};

Civil CivilOf(int64_t seconds) {
  // Rounds down, not towards zero: -1 gives day -1 and second 86399, the last of 31 December 1969.
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  // Day 0 becomes 0000-03-01, the start of a 400-year era of 146097 days.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The last term keeps an era's final day, 146096, in year 399 instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  Civil c{};
  c.day = doy - (153 * mp + 2) / 5 + 1;
  c.month = mp < 10 ? mp + 3 : mp - 9;
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  c.seconds = seconds - days * 86400;
  // Adding 11 keeps the sum positive for days before 1970: day -1 gives 10 % 7 = 3, Wednesday.
  c.weekday = ((days % 7) + 11) % 7;  // 1970-01-01 was a Thursday
  return c;
}

}  // namespace

std::string UtcDate(int64_t seconds) {
  const Civil c = CivilOf(seconds);
  char text[96];
  std::snprintf(text, sizeof text, "%02lld-%02lld-%04lld",
                static_cast<long long>(c.month), static_cast<long long>(c.day),
                static_cast<long long>(c.year));
  return text;
}

std::string UtcTimeText(int64_t seconds) {
  // Indexed by weekday, so Sunday must stay first.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed",
                                      "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  const Civil c = CivilOf(seconds);
  char text[128];
  std::snprintf(
      text, sizeof text, "%s %s %02lld %02lld:%02lld:%02lld %lld UTC",
      kDays[c.weekday], kMonths[c.month - 1], static_cast<long long>(c.day),
      static_cast<long long>(c.seconds / 3600),
      static_cast<long long>(c.seconds / 60 % 60),
      static_cast<long long>(c.seconds % 60), static_cast<long long>(c.year));
  return text;
}

}  // namespace quentar
