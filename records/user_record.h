// The user file QUENTAR.USR: a headerless sequence of 75-byte records,
// numbered from 1 (record k at byte (k - 1) * 75), shared by every node of
// the board. It lies in the door's directory and is created empty when
// missing.
//
//   offset width field
//        0    50 name        text, padded with blanks; a longer name is cut
//       50    10 lastPlayed  "MM-DD-YYYY", the machine's local date
//       60     4 totalScore  int32, little-endian
//       64     4 gamesPlayed int32, little-endian
//       68     2 playsToday  int16, little-endian
//       70     4 gamesWon    int32, little-endian
//       74     1 purged      'Y' free slot; any other byte is in use
//
// The number of records is the length divided by 75, rounded down: the
// bytes of a trailing partial record are no record (an append writes over
// them). Text fields have no terminator; decoding keeps every byte of a
// field, trailing blanks included, so a record decoded and encoded again
// gives back the same 75 bytes.
//
// The file is used in passes: each pass opens it (OpenUserFile), holds a
// flock for its whole length (shared to read, exclusive to write), works
// through whole records and closes it again. No pass stays open across a
// key wait. Another node holding the lock is waited for, in turn, by the
// file system; a lock it could not get within the limit gives 70, which the
// pass's error handler does not wait for again (session/errors.h Guard).
// A pass that changes the whole file puts it in place at once
// (RecordFile::ReplaceAll), and a node that waited meanwhile opens the new
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/player.h"
#include "platform/platform.h"
#include "session/facts.h"

namespace quentar {

inline constexpr size_t kRecordSize = 75;
inline constexpr size_t kNameSize = 50;
inline constexpr size_t kDateOffset = 50;
inline constexpr size_t kDateSize = 10;
inline constexpr size_t kPurgedOffset = 74;

// The 75 bytes of a record: name and date cut or padded with blanks to
// their fields, the counters little-endian.
std::string EncodeRecord(const UserRecord& record);
// A record from its 75 bytes (missing bytes read as zero bytes).
UserRecord DecodeRecord(std::string_view bytes);

// A record's totalScore read straight from its 75 stored bytes, for
// comparisons that decide whether the record needs decoding at all.
int32_t StoredScore(std::string_view recordBytes);

// The caller's name as a record stores it: its first 50 bytes.
std::string StoredName(std::string_view callerName);
// A name as matching compares it: letters a to z upper-cased, trailing
// blanks removed. Leading blanks count.
std::string NameKey(std::string_view name);
// The key the caller's records are matched by: NameKey(StoredName(name)).
// A caller with a name longer than 50 bytes thus finds the record that
// holds its first 50 (so its own record, written at an earlier visit or an
// earlier save of this one); two such callers who share the first 50
// bytes share one record.
std::string CallerKey(std::string_view callerName);
// True when the record is in use (purged byte not 'Y') and its name has the
// caller's key.
bool NameMatches(const UserRecord& record, std::string_view callerName);
// The same test on a record's 75 stored bytes, against CallerKey(caller),
// without decoding it (the look-up passes run it on every record).
bool RecordMatchesKey(std::string_view recordBytes, std::string_view key);

// Days from `from` to `to` (both "MM-DD-YYYY"), in whole calendar days:
// negative when `from` is later. False when either is not a valid date of
// exactly that form (two-digit month 01-12, a day that month has, four-digit
// year, "-" between).
[[nodiscard]] bool DaysBetween(std::string_view from, std::string_view to,
                               long& days);

// One open pass over the user file.
struct UserFilePass {
  std::unique_ptr<RecordFile> file;
  int64_t count = 0;  // whole records when the pass opened the file
};
// Opens QUENTAR.USR (created when missing) with the lock `mode` and counts
// its records.
Status OpenUserFile(FileSystem& files, LockMode mode, UserFilePass& pass);
// Reads records 1 to pass.count in order, in blocks, and calls
// visit(k, bytes) with each record's 75 bytes until it returns true.
// `stoppedAt` is the record it stopped at, or 0 when it went through all.
Status ScanRecords(
    UserFilePass& pass,
    const std::function<bool(int64_t k, std::string_view bytes)>& visit,
    int64_t& stoppedAt);
// The same over records first to last only (nothing when last < first).
Status ScanRecordRange(
    UserFilePass& pass, int64_t first, int64_t last,
    const std::function<bool(int64_t k, std::string_view bytes)>& visit,
    int64_t& stoppedAt);
// The first record in use that matches the caller: its number in `k` (0 when
// none matches) and its 75 bytes in `bytes`.
Status FindCallerRecord(UserFilePass& pass, std::string_view callerName,
                        int64_t& k, std::string& bytes);
// Writes 75 bytes as record k (k = count + 1 appends).
Status WriteRecord(UserFilePass& pass, int64_t k, std::string_view bytes);

// What is wrong with a user file's shape, as the sysop's commands and the
// set-up check see it (a visit copes with both by its own rules): bytes
// that are no whole number of records, or a record whose date is no valid
// MM-DD-YYYY date (DaysBetween).
struct UserFileDamage {
  enum class Kind { kNone, kPartRecord, kBadDate };
  Kind kind = Kind::kNone;
  int64_t length = 0;  // kPartRecord: the file's length in bytes
  int64_t record = 0;  // kBadDate: the record's number
  std::string date;    // kBadDate: its ten date bytes as stored
};
// Reads the whole file of an open pass, calling each(k, bytes) for every
// record in order until one is damaged; `damage` says what was found
// (kNone when the file is whole). The length is checked before any record
// is read.
Status ScanWholeRecords(
    UserFilePass& pass,
    const std::function<void(int64_t k, std::string_view bytes)>& each,
    UserFileDamage& damage);

}  // namespace quentar
