/*
 * Turns a moment into local calendar fields using a zone file parsed into memory, and falls back
 * to localtime_r. LocalTime keeps one zone for the life of the process, asks OffsetAt for the
 * offset at the moment and passes both to LocalFields. Load fetches the bytes, and Parse checks
 * them by way of Bytes, ReadHeader and RuleText, so that OffsetAt can index its vectors without
 * checking again. The day arithmetic serves both LocalFields and ChangeAt, which turns a rule's
 * dates into moments.
 */
#include "platform/posix/local_zone.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/fd.h"

namespace quentar {
namespace {

constexpr int64_t kDay = 86400;
// Moments further away than this (about 35,000 years) are left to the C
// library, so that no sum below can overflow.
constexpr int64_t kFarthest = int64_t{1} << 40;

// Rounds down where C++ division rounds toward zero, so moments before 1970 fall in the right day:
// -1 / 86400 gives -1 here, not 0. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// The day of the week of a day since 1970-01-01 (a Thursday), 0 for Sunday.
int64_t WeekDay(int64_t days) { return days + 4 - FloorDiv(days + 4, 7) * 7; }

bool IsLeap(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int64_t year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (the
// eras of 400 years, from March).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years run from March here, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yearOfEra = y - era * 400;
  // The fraction gives the days before a month counted from March: 0 for March, (153 + 2) / 5 = 31
  // for April.
  const int64_t dayOfYear =
      (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 is the day number of 1970-01-01 counted from
  // March 1 of year 0.
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  const int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. On the last day of an era,
  // 146096 - 100 + 4 - 1 = 145999 gives year 399; without the last term it would give 400.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of DaysFromCivil: day 31 gives (155 + 2) / 153 = 1, which is April,
  // and the next line then leaves day 1.
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// The moment (UTC) of a rule's change in `year`, its time of day read in
// the local time `offset` east of UTC.
int64_t ChangeAt(const LocalZone::Change& change, int64_t year, long offset) {
  int64_t days = DaysFromCivil(year, 1, 1);
  switch (change.kind) {
    case LocalZone::Change::kJulian:  // February 29 is never counted
      // J60 is March 1 in every year, so from there on a leap year needs one more day.
      days += change.day - 1 + (change.day >= 60 && IsLeap(year) ? 1 : 0);
      break;
    case LocalZone::Change::kZeroBased: days += change.day; break;
    case LocalZone::Change::kMonthWeekDay: {
      const int64_t first = DaysFromCivil(year, change.month, 1);
      // Days from the 1st to the first such weekday. For M3.2.0 in 2024, March 1 is a Friday, so
      // (0 - 5 + 7) % 7 = 2 is March 3, and one step of the loop reaches March 10. The length
      // check keeps week 5 inside the month when it has only four such days.
      int64_t d = (change.day - WeekDay(first) + 7) % 7;
      const int length = DaysInMonth(year, change.month);
      for (int week = 1; week < change.week && d + 7 < length; ++week) d += 7;
      days = first + d;
      break;
    }
  }
  return days * kDay + change.seconds - offset;
}

// The TZ string of a footer, read strictly: anything else is no rule.
class RuleText {
 public:
  explicit RuleText(std::string_view text) : text_(text) {}

  std::optional<LocalZone::Rule> Parse() {
    LocalZone::Rule rule;
    long west = 0;
    if (!Name() || !Time(24, west)) return std::nullopt;
    // TZ strings count offsets positive to the west, the rest of the code to the east: EST5
    // becomes -18000.
    rule.standard = -west;
    if (at_ == text_.size()) return rule;
    if (!Name()) return std::nullopt;
    rule.daylight = true;
    rule.daylightOffset = rule.standard + 3600;
    // Without a comma here an explicit daylight offset must follow; with one, daylight time stays
    // an hour ahead of standard. The two dates are required either way, so EST5EDT alone gives no
    // rule.
    if (!Next(',')) {
      if (!Time(24, west)) return std::nullopt;
      rule.daylightOffset = -west;
      if (!Next(',')) return std::nullopt;
    }
    if (!Date(rule.start) || !Next(',') || !Date(rule.end) ||
        at_ != text_.size()) {
      return std::nullopt;
    }
    return rule;
  }

 private:
  bool Next(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool DigitNext() const {
    return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9';
  }

  // Three or more letters, or <...> with letters, digits, '+' and '-'.
  bool Name() {
    const bool quoted = Next('<');
    const size_t from = at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      const bool more = (c >= '0' && c <= '9') || c == '+' || c == '-';
      if (!letter && !(quoted && more)) break;
      ++at_;
    }
    return at_ - from >= 3 && (!quoted || Next('>'));
  }

  // 1 to `digits` digits, at most `max`.
  bool Number(int digits, long max, long& value) {
    value = 0;
    int count = 0;
    while (DigitNext() && count < digits) {
      value = value * 10 + (text_[at_++] - '0');
      ++count;
    }
    // A digit left over refuses the number instead of being left for the next field. The cap on
    // digits also keeps the sum far from overflow.
    return count > 0 && !DigitNext() && value <= max;
  }

  // [+-]h[:mm[:ss]] in seconds, the hours at most `maxHours`.
  bool Time(long maxHours, long& seconds) {
    const bool negative = Next('-');
    if (!negative) Next('+');
    long hours = 0;
    long minutes = 0;
    long secs = 0;
    if (!Number(3, maxHours, hours)) return false;
    if (Next(':') &&
        (!Number(2, 59, minutes) || (Next(':') && !Number(2, 59, secs)))) {
      return false;
    }
    seconds = hours * 3600 + minutes * 60 + secs;
    if (negative) seconds = -seconds;
    return true;
  }

  // Jn, n or Mm.w.d, then [/time].
  bool Date(LocalZone::Change& change) {
    long value = 0;
    if (Next('J')) {
      change.kind = LocalZone::Change::kJulian;
      if (!Number(3, 365, value) || value < 1) return false;
      change.day = static_cast<int>(value);
    } else if (Next('M')) {
      change.kind = LocalZone::Change::kMonthWeekDay;
      long week = 0;
      long day = 0;
      if (!Number(2, 12, value) || value < 1 || !Next('.') ||
          !Number(1, 5, week) || week < 1 || !Next('.') || !Number(1, 6, day)) {
        return false;
      }
      change.month = static_cast<int>(value);
      change.week = static_cast<int>(week);
      change.day = static_cast<int>(day);
    } else {
      change.kind = LocalZone::Change::kZeroBased;
      if (!Number(3, 365, value)) return false;
      change.day = static_cast<int>(value);
    }
    // The default is 2:00, which Time overwrites only when it succeeds. "/-1" gives -3600, an hour
    // before the date's midnight.
    change.seconds = 7200;
    return !Next('/') || Time(167, change.seconds);
  }

  std::string_view text_;
  size_t at_ = 0;
};

// The bytes of a file taken in turn, each take checked against the end.
class Bytes {
 public:
  Bytes(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  // The next n bytes, or nullptr (and nothing taken) past the end.
  const unsigned char* Take(uint64_t n) {
    // Compares with what is left instead of adding n to at_, which could wrap for a huge n. at_
    // never passes size_, so the subtraction cannot wrap.
    if (n > size_ - at_) return nullptr;
    const unsigned char* p = data_ + at_;
    at_ += static_cast<size_t>(n);
    return p;
  }
  std::string_view Rest() const {
    return {reinterpret_cast<const char*>(data_ + at_), size_ - at_};
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t at_ = 0;
};

uint32_t Be32(const unsigned char* p) {
  // Each byte is widened before its shift, as a byte promoted to int could overflow when shifted
  // by 24.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
         (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

int64_t Be64(const unsigned char* p) {
  return static_cast<int64_t>((uint64_t{Be32(p)} << 32) | Be32(p + 4));
}

struct Header {
  unsigned char version = 0;
  // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
  uint64_t utLocal = 0, standardWall = 0, leaps = 0, times = 0, types = 0,
           chars = 0;
};

// Takes the 44 bytes even when the check then fails, so the caller must give up on false. The
// version is an ASCII digit, not a number.
bool ReadHeader(Bytes& in, Header& h) {
  const unsigned char* p = in.Take(44);
  if (p == nullptr || std::memcmp(p, "TZif", 4) != 0) return false;
  h.version = p[4];
  h.utLocal = Be32(p + 20);
  h.standardWall = Be32(p + 24);
  h.leaps = Be32(p + 28);
  h.times = Be32(p + 32);
  h.types = Be32(p + 36);
  h.chars = Be32(p + 40);
  return h.version >= '2' && h.version <= '4';
}

}  // namespace

std::tm LocalFields(std::time_t t, long offset) {
  const int64_t local = static_cast<int64_t>(t) + offset;
  // Flooring keeps the second of the day within 0 to 86399: at t = -1 with offset 0, the day is -1
  // and the second 86399, which is 23:59:59 on December 31, 1969.
  const int64_t days = FloorDiv(local, kDay);
  const int64_t second = local - days * kDay;
  int64_t year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(days, year, month, day);
  std::tm fields{};
  fields.tm_year = static_cast<int>(year - 1900);
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = static_cast<int>(second / 3600);
  fields.tm_min = static_cast<int>(second / 60 % 60);
  fields.tm_sec = static_cast<int>(second % 60);
  fields.tm_wday = static_cast<int>(WeekDay(days));
  fields.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
  return fields;
}

std::tm LocalTime(std::time_t t) {
  // Initialized once, even with several threads calling. A later change of TZ or of the zone file
  // does not change this choice.
  static const std::optional<LocalZone> zone =
      std::getenv("TZ") == nullptr ? LocalZone::Load(kLocalZoneFile)
                                   : std::nullopt;
  const auto at = static_cast<int64_t>(t);
  if (zone && at > -kFarthest && at < kFarthest) {
    return LocalFields(t, zone->OffsetAt(t));
  }
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::optional<LocalZone> LocalZone::Load(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  // One read: a regular file gives less than the buffer only at its end.
  unsigned char buffer[kZoneFileBytes];
  ssize_t got = 0;
  do {
    got = read(fd.get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  fd.Reset(-1);
  // A full buffer cannot be told from a larger file cut short, so it is refused too.
  if (got < 0 || static_cast<size_t>(got) >= sizeof buffer) return std::nullopt;
  return Parse(std::string_view(reinterpret_cast<const char*>(buffer),
                                static_cast<size_t>(got)));
}

std::optional<LocalZone> LocalZone::Parse(std::string_view bytes) {
  Bytes in(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  Header h;
  if (!ReadHeader(in, h)) return std::nullopt;
  const unsigned char version = h.version;
  // Passes over the first block, whose times take 4 bytes plus a 1-byte index. The counts are
  // 32-bit values held in 64 bits, so the products cannot overflow. The Take must come before the
  // second ReadHeader, which overwrites h with the counts of the 64-bit block.
  if (in.Take(h.times * 5 + h.types * 6 + h.chars + h.leaps * 8 +
              h.standardWall + h.utLocal) == nullptr ||
      !ReadHeader(in, h) || h.version != version) {
    return std::nullopt;
  }
  // Type indices are single bytes, hence at most 256 types; at least one is needed because
  // OffsetAt falls back on offsets_[0].
  if (h.leaps != 0 || h.types == 0 || h.types > 256 || h.chars == 0 ||
      (h.utLocal != 0 && h.utLocal != h.types) ||
      (h.standardWall != 0 && h.standardWall != h.types)) {
    return std::nullopt;
  }
  const unsigned char* times = in.Take(h.times * 8);
  const unsigned char* indices = in.Take(h.times);
  const unsigned char* types = in.Take(h.types * 6);
  if (times == nullptr || indices == nullptr || types == nullptr ||
      in.Take(h.chars + h.standardWall + h.utLocal) == nullptr) {
    return std::nullopt;
  }

  LocalZone zone;
  for (uint64_t i = 0; i < h.times; ++i) {
    const int64_t at = Be64(times + i * 8);
    // OffsetAt's binary search needs strictly ascending transitions, and it uses the type indices
    // unchecked.
    if ((i > 0 && at <= zone.transitions_.back()) || indices[i] >= h.types) {
      return std::nullopt;
    }
    zone.transitions_.push_back(at);
    zone.typeOf_.push_back(indices[i]);
  }
  for (uint64_t i = 0; i < h.types; ++i) {
    const unsigned char* type = types + i * 6;
    const auto offset = static_cast<int32_t>(Be32(type));
    const unsigned char daylight = type[4];
    // The bounds are one second short of 25 hours west and 26 hours east.
    if (offset < -89999 || offset > 93599 || daylight > 1 ||
        type[5] >= h.chars || (i == 0 && daylight == 1)) {
      return std::nullopt;
    }
    zone.offsets_.push_back(offset);
  }

  const std::string_view footer = in.Rest();
  // The size is checked first, so that a single newline cannot pass as both the opening and the
  // closing one.
  if (footer.size() < 2 || footer.front() != '\n' || footer.back() != '\n') {
    return std::nullopt;
  }
  const std::string_view text = footer.substr(1, footer.size() - 2);
  if (text.find('\n') != std::string_view::npos) return std::nullopt;
  if (!text.empty()) {
    zone.rule_ = RuleText(text).Parse();
    if (!zone.rule_ || (zone.transitions_.empty() && zone.rule_->daylight)) {
      return std::nullopt;
    }
  }
  return zone;
}

long LocalZone::OffsetAt(std::time_t t) const {
  const auto at = static_cast<int64_t>(t);
  if (transitions_.empty() || at < transitions_.front()) return offsets_[0];
  if (at < transitions_.back()) {
    // Finds the first transition after the moment, so the one before it is in force: with
    // transitions 100, 200 and 300, the moment 200 gives index 2 - 1 = 1. The two checks above
    // ensure that both neighbours exist.
    const auto next =
        std::upper_bound(transitions_.begin(), transitions_.end(), at);
    return offsets_[typeOf_[static_cast<size_t>(next - transitions_.begin()) -
                            1]];
  }
  if (!rule_) return offsets_[typeOf_.back()];
  if (!rule_->daylight) return rule_->standard;
  int64_t year = 0;
  int month = 0;
  int day = 0;
  CivilFromDays(FloorDiv(at, kDay), year, month, day);
  // Each change is read in the offset in force just before it. For New York in 2024, 2:00 on March
  // 10 is 07:00 UTC at -18000, while 2:00 on November 3 is 06:00 UTC at -14400.
  const int64_t start = ChangeAt(rule_->start, year, rule_->standard);
  const int64_t end = ChangeAt(rule_->end, year, rule_->daylightOffset);
  const bool daylight =
      start > end ? (at < end || at >= start) : (at >= start && at < end);
  return daylight ? rule_->daylightOffset : rule_->standard;
}

}  // namespace quentar
