// Unix times as the league writes them, in UTC: the day of a board's last
// packet in the bulletins' table, the time in a TIC file's Path line. Pure
// arithmetic (the proleptic Gregorian calendar in 64 bits): the league
// asks no time zone.
#pragma once

#include <cstdint>
#include <string>

namespace quentar {

// "MM-DD-YYYY".
std::string UtcDate(int64_t seconds);
// "Mon Jan 04 19:54:09 2027 UTC", as TIC processors write Path lines.
std::string UtcTimeText(int64_t seconds);

}  // namespace quentar
