// The zone file reader on any bytes. A file it takes must answer every
// moment with an offset a zone can have (its types' are within -25..+26
// hours, a rule's within a day either way), and the calendar fields of any
// moment shifted by that offset must be a real date and time.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/posix/local_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto zone = quentar::LocalZone::Parse(bytes);
  if (!zone) return 0;
  // Moments across the range LocalTime asks: the epoch, today, the far
  // past and future, and some taken from the input itself.
  std::time_t moments[8] = {0,
                            1798675200,
                            -2208988800LL,
                            7258118400LL,
                            -(std::time_t{1} << 39),
                            std::time_t{1} << 39};
  for (size_t i = 0; i < 2 && size >= 8 * (i + 1); ++i) {
    int64_t t = 0;
    for (size_t k = 0; k < 8; ++k) {
      t = static_cast<int64_t>(static_cast<uint64_t>(t) << 8 |
                               data[size - 1 - k - 8 * i]);
    }
    moments[6 + i] = static_cast<std::time_t>(t % (int64_t{1} << 40));
  }
  for (std::time_t t : moments) {
    const long offset = zone->OffsetAt(t);
    if (offset < -26 * 3600 || offset > 26 * 3600) std::abort();
    const std::tm f = quentar::LocalFields(t, offset);
    if (f.tm_mon < 0 || f.tm_mon > 11 || f.tm_mday < 1 || f.tm_mday > 31 ||
        f.tm_hour < 0 || f.tm_hour > 23 || f.tm_min < 0 || f.tm_min > 59 ||
        f.tm_sec < 0 || f.tm_sec > 59) {
      std::abort();
    }
  }
  return 0;
}
