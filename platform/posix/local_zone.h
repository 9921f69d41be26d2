// The local time zone, read by the door itself from the board's zone file
// (/etc/localtime, a TZif file) instead of by the C library, which takes
// more than twice the system calls for it at every start: here the file is
// opened, read into one buffer larger than any zone file and closed.
//
// - LocalTime: the local time of a moment. The zone is loaded once, on the
//   first local time asked. The door's own reading is used only when TZ is
//   not set at all and /etc/localtime loads (see LocalZone::Load); in every
//   other case (and for moments more than 30,000 years away) localtime_r
//   answers, as it always has, so that no board sees a different time.
// - LocalZone::Load reads a TZif file (RFC 8536) of version 2, 3 or 4: its
//   64-bit block (after the version 1 block, which is passed over), then
//   the footer's TZ rule. A file that is missing, unreadable, of version 1
//   only, with leap-second records, of kZoneFileBytes or more, damaged in
//   any count or offset, or with a footer this reader does not understand
//   gives nothing. The open takes no controlling terminal and does not
//   wait (a FIFO or a device at the path is only read, not waited for; one
//   that fills the buffer is too large), and a symbolic link (the usual
//   /etc/localtime) is followed.
// - LocalZone::OffsetAt: before the first transition (or always, when
//   there is none), local time type 0; from the last transition on, the
//   footer's rule (none: the last transition's type); between, the type of
//   the latest transition. The rule is read as the C library reads it:
//   daylight time runs between the two changes of the UTC year of the
//   moment, from the start to the end, or outside end..start when the end
//   comes first in the year (the southern hemisphere). The two kinds of
//   file where the C library leaves the RFC's reading are left to it
//   whole: one whose type 0 is daylight time, and one without transitions
//   whose rule has daylight time.
// - LocalFields: a moment shifted by an offset as calendar fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quentar {

inline constexpr const char* kLocalZoneFile = "/etc/localtime";
// Larger than any zone file the tz project's own reader takes (about 50 KB
// at most in its usual build).
inline constexpr std::size_t kZoneFileBytes = 65536;

// The calendar fields of t + offset seconds (as gmtime_r would give them):
// year, month, day, hour, minute, second, weekday and day of the year;
// tm_isdst is 0.
std::tm LocalFields(std::time_t t, long offset);

// localtime_r's calendar fields for t (see above).
std::tm LocalTime(std::time_t t);

class LocalZone {
 public:
  // The zone in the TZif file at `path`, or nothing (see above).
  static std::optional<LocalZone> Load(const std::string& path);
  // The zone in the bytes of a TZif file, or nothing, as Load reads them.
  static std::optional<LocalZone> Parse(std::string_view bytes);
  // The offset east of UTC in seconds at t, for t within 2^40 seconds of
  // 1970 (LocalTime asks no other).
  long OffsetAt(std::time_t t) const;

  // One date of a TZ rule and its time of day (seconds after the local
  // midnight, -167 to 167 hours).
  struct Change {
    enum Kind { kJulian, kZeroBased, kMonthWeekDay } kind = kMonthWeekDay;
    int day = 0;  // Jn: 1..365, n: 0..365, Mm.w.d: d (0 is Sunday)
    int month = 0;
    int week = 0;  // 5 is the last
    long seconds = 7200;
  };
  // The footer's rule: standard time, and daylight time when it has one.
  struct Rule {
    long standard = 0;
    bool daylight = false;
    long daylightOffset = 0;
    Change start, end;
  };

 private:
  std::vector<int64_t> transitions_;
  std::vector<uint8_t> typeOf_;  // of each transition
  std::vector<long> offsets_;    // of each local time type
  std::optional<Rule> rule_;     // none: the footer is empty
};

}  // namespace quentar
