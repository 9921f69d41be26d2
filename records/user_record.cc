/*
 * Converts player records to and from their fixed byte layout, compares names and dates, and walks
 * the user file in blocks. A pass starts with OpenUserFile, which sets the file handle and the
 * record count that the full scans rely on. Those scans end up in ScanRecordRange, whose callback
 * sees raw bytes, so a record can be passed over without being decoded. Failures come back as a
 * Status, whereas a damaged file is a successful scan with `damage` filled in.
 */
#include "records/user_record.h"

#include <algorithm>

#include "text/trim.h"

namespace quentar {
namespace {

// These must agree with the widths given to PutLe and GetLe: 60 + 4 = 64, 64 + 4 = 68, 68 + 2 =
// 70, and 70 + 4 = 74, which is kPurgedOffset.
constexpr size_t kTotalScoreOffset = 60;
constexpr size_t kGamesPlayedOffset = 64;
constexpr size_t kPlaysTodayOffset = 68;
constexpr size_t kGamesWonOffset = 70;

// Records read per block: a pass reads the file in order, but not with one
// call per record.
constexpr int64_t kBlockRecords = 872;  // about 64 KiB

char UpperByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Cuts but does not pad: a short text leaves the rest of its field untouched, so `out` must
// already hold blanks there.
void PutText(std::string& out, size_t at, size_t width, std::string_view text) {
  text = text.substr(0, width);
  std::copy(text.begin(), text.end(),
            out.begin() + static_cast<std::ptrdiff_t>(at));
}

// Lowest byte first: 300 (0x12C) in four bytes becomes 2C 01 00 00.
void PutLe(std::string& out, size_t at, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

uint32_t GetLe(std::string_view in, size_t at, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) {
    // Without the cast to unsigned char, a byte such as 0xFF could be sign-extended and set the
    // higher bits too.
    value |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i]))
             << (8 * i);
  }
  return value;
}

// Days since 1970-01-01 of a civil (proleptic Gregorian) date.
long DaysFromCivil(long y, long m, long d) {
  // Years are counted from March, which puts the leap day last, so January and February belong to
  // the year before.
  y -= m <= 2 ? 1 : 0;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 01-01-1970, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is
  // 719468, which gives day 0.
  return era * 146097 + doe - 719468;
}

bool Digits(std::string_view s, size_t at, size_t n, long& value) {
  value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

bool DayNumber(std::string_view date, long& day) {
  // The length is tested first because Digits and the dash tests index without a bounds check.
  if (date.size() != kDateSize || date[2] != '-' || date[5] != '-') {
    return false;
  }
  long m, d, y;
  if (!Digits(date, 0, 2, m) || !Digits(date, 3, 2, d) ||
      !Digits(date, 6, 4, y)) {
    return false;
  }
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30,
                                   31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // 1900 divides by 100 but not by 400, so 02-29-1900 is refused, while 02-29-2000 is accepted.
  long last = kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d < 1 || d > last) return false;
  day = DaysFromCivil(y, m, d);
  return true;
}

}  // namespace

std::string EncodeRecord(const UserRecord& record) {
  std::string out(kRecordSize, ' ');
  PutText(out, 0, kNameSize, record.name);
  PutText(out, kDateOffset, kDateSize, record.lastPlayed);
  PutLe(out, kTotalScoreOffset, static_cast<uint32_t>(record.totalScore), 4);
  PutLe(out, kGamesPlayedOffset, static_cast<uint32_t>(record.gamesPlayed), 4);
  PutLe(out, kPlaysTodayOffset, static_cast<uint16_t>(record.playsToday), 2);
  PutLe(out, kGamesWonOffset, static_cast<uint32_t>(record.gamesWon), 4);
  out[kPurgedOffset] = record.purged;
  return out;
}

UserRecord DecodeRecord(std::string_view bytes) {
  std::string whole(bytes.substr(0, kRecordSize));
  // Padding to full size keeps the reads below in range; a record cut short before its last byte
  // gets a zero purged byte and so counts as in use.
  whole.resize(kRecordSize, '\0');
  UserRecord r;
  r.name = whole.substr(0, kNameSize);
  r.lastPlayed = whole.substr(kDateOffset, kDateSize);
  r.totalScore = static_cast<int32_t>(GetLe(whole, kTotalScoreOffset, 4));
  r.gamesPlayed = static_cast<int32_t>(GetLe(whole, kGamesPlayedOffset, 4));
  // The int16_t cast restores the sign: stored bytes FF FF give -1, not 65535.
  r.playsToday = static_cast<int16_t>(GetLe(whole, kPlaysTodayOffset, 2));
  r.gamesWon = static_cast<int32_t>(GetLe(whole, kGamesWonOffset, 4));
  r.purged = whole[kPurgedOffset];
  return r;
}

int32_t StoredScore(std::string_view recordBytes) {
  return static_cast<int32_t>(GetLe(recordBytes, kTotalScoreOffset, 4));
}

std::string StoredName(std::string_view callerName) {
  return std::string(callerName.substr(0, kNameSize));
}

std::string NameKey(std::string_view name) {
  std::string key(WithoutTrailing(name));
  for (char& c : key) c = UpperByte(c);
  return key;
}

std::string CallerKey(std::string_view callerName) {
  // Cutting comes before trimming, so a blank that becomes the last byte after the cut is dropped,
  // just as it is from the stored field.
  return NameKey(StoredName(callerName));
}

bool NameMatches(const UserRecord& record, std::string_view callerName) {
  return record.purged != 'Y' && NameKey(record.name) == CallerKey(callerName);
}

// `key` must already be upper-cased and trimmed, since just the record's side is converted here; a
// lower-case letter in it would match nothing.
bool RecordMatchesKey(std::string_view recordBytes, std::string_view key) {
  if (recordBytes.size() < kRecordSize || recordBytes[kPurgedOffset] == 'Y') {
    return false;
  }
  std::string_view name = WithoutTrailing(recordBytes.substr(0, kNameSize));
  if (name.size() != key.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (UpperByte(name[i]) != key[i]) return false;
  }
  return true;
}

bool DaysBetween(std::string_view from, std::string_view to, long& days) {
  long a, b;
  if (!DayNumber(from, a) || !DayNumber(to, b)) return false;
  // From 02-28-2024 to 03-01-2024 is 2 days, in 2023 it is 1. `days` is left alone when a date is
  // invalid.
  days = b - a;
  return true;
}

Status OpenUserFile(FileSystem& files, LockMode mode, UserFilePass& pass) {
  // Resetting the pass first lets go of a file it still held before the new one is opened.
  pass = UserFilePass{};
  if (Status s = files.OpenRecords(kUserFileName, mode, pass.file); !s.ok()) {
    return s;
  }
  int64_t length = 0;
  if (Status s = pass.file->Length(length); !s.ok()) return s;
  // A length of 160 bytes gives 2 records; the last 10 bytes are not counted.
  pass.count = length / static_cast<int64_t>(kRecordSize);
  return Status();
}

Status ScanRecords(
    UserFilePass& pass,
    const std::function<bool(int64_t k, std::string_view bytes)>& visit,
    int64_t& stoppedAt) {
  return ScanRecordRange(pass, 1, pass.count, visit, stoppedAt);
}

Status ScanRecordRange(
    UserFilePass& pass, int64_t first, int64_t last,
    const std::function<bool(int64_t k, std::string_view bytes)>& visit,
    int64_t& stoppedAt) {
  // Stays 0 on a read error as well, so callers must look at the Status before taking 0 to mean
  // that no record stopped the scan.
  stoppedAt = 0;
  std::string block;
  for (int64_t from = first; from <= last; from += kBlockRecords) {
    // The last block is shortened: 1000 records are read as 872 and then 128.
    int64_t n = std::min(kBlockRecords, last - from + 1);
    if (Status s =
            pass.file->Read((from - 1) * static_cast<int64_t>(kRecordSize),
                            static_cast<size_t>(n) * kRecordSize, block);
        !s.ok()) {
      return s;
    }
    std::string_view all(block);
    for (int64_t i = 0; i < n; ++i) {
      const size_t at = static_cast<size_t>(i) * kRecordSize;
      // The bytes are a view into `block`, which the next read reuses, so a visitor must copy what
      // it wants to keep.
      if (visit(from + i, all.substr(at, kRecordSize))) {
        stoppedAt = from + i;
        return Status();
      }
    }
  }
  return Status();
}

Status FindCallerRecord(UserFilePass& pass, std::string_view callerName,
                        int64_t& k, std::string& bytes) {
  // Built once for the whole scan rather than for each record.
  const std::string key = CallerKey(callerName);
  return ScanRecords(
      pass,
      [&](int64_t, std::string_view record) {
        if (!RecordMatchesKey(record, key)) return false;
        bytes.assign(record);
        return true;
      },
      k);
}

Status WriteRecord(UserFilePass& pass, int64_t k, std::string_view bytes) {
  // Neither the length of `bytes` nor pass.count is touched here: the caller must pass a full
  // record, and an appended one stays outside later scans of this pass.
  return pass.file->Write((k - 1) * static_cast<int64_t>(kRecordSize), bytes);
}

Status ScanWholeRecords(
    UserFilePass& pass,
    const std::function<void(int64_t k, std::string_view bytes)>& each,
    UserFileDamage& damage) {
  damage = UserFileDamage{};
  int64_t length = 0;
  if (Status s = pass.file->Length(length); !s.ok()) return s;
  // An empty file passes this test and ends with kNone, without a call to `each`.
  if (length % static_cast<int64_t>(kRecordSize) != 0) {
    damage.kind = UserFileDamage::Kind::kPartRecord;
    damage.length = length;
    return Status();
  }
  int64_t stoppedAt = 0;
  return ScanRecords(
      pass,
      [&](int64_t k, std::string_view bytes) {
        const std::string_view date = bytes.substr(kDateOffset, kDateSize);
        long days = 0;
        // Comparing the date with itself serves purely as a validity test. Purged records are
        // tested too, and those before a bad one have already gone to `each`.
        if (!DaysBetween(date, date, days)) {
          damage.kind = UserFileDamage::Kind::kBadDate;
          damage.record = k;
          damage.date.assign(date);
          return true;
        }
        each(k, bytes);
        return false;
      },
      stoppedAt);
}

}  // namespace quentar
