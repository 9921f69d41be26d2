#include "records/save.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "records/user_record.h"
#include "session/errors.h"
#include "text/trim.h"

namespace quentar {
namespace {

template <typename T>
T Clamped(int64_t value) {
  return static_cast<T>(std::clamp<int64_t>(
      value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// What this visit added to a counter since check-in (or the last save):
// never less than nothing.
int64_t Added(int64_t now, int64_t then) {
  return std::max<int64_t>(0, now - then);
}

// The visit's games added to `base`, the record as the file holds it now
// (or an empty one when the file no longer has it): what another node, a
// new season or a removal did meanwhile stays done, and no counter goes
// below zero.
UserRecord Merged(const UserRecord& base, const UserRecord& visit,
                  const UserRecord& atCheckIn, const std::string& today) {
  UserRecord out = base;
  out.lastPlayed = today;
  auto onto = [](int64_t stored, int64_t added) {
    return std::max<int64_t>(0, stored) + added;
  };
  out.totalScore = Clamped<int32_t>(
      onto(base.totalScore, Added(visit.totalScore, atCheckIn.totalScore)));
  out.gamesPlayed = Clamped<int32_t>(
      onto(base.gamesPlayed, Added(visit.gamesPlayed, atCheckIn.gamesPlayed)));
  out.gamesWon = Clamped<int32_t>(
      onto(base.gamesWon, Added(visit.gamesWon, atCheckIn.gamesWon)));

  // The visit's deals counted on its own day (visit.lastPlayed, set by the
  // daily plays' check); the file's plays count when they are of that day
  // or of today, any older count is a day gone by. A negative count at
  // check-in (a damaged record) started the day at none, as the daily
  // plays' check starts it.
  const int64_t dealt =
      Added(visit.playsToday, atCheckIn.lastPlayed == visit.lastPlayed
                                  ? std::max<int64_t>(0, atCheckIn.playsToday)
                                  : 0);
  const bool sameDay =
      base.lastPlayed == visit.lastPlayed || base.lastPlayed == today;
  out.playsToday = Clamped<int16_t>(onto(sameDay ? base.playsToday : 0, dealt));
  return out;
}

// A record of its own for a caller the file no longer has (new, removed
// meanwhile, or the file deleted): this visit's games only.
UserRecord Fresh(const std::string& callerName, const UserRecord& player,
                 const UserRecord& atCheckIn, const std::string& today) {
  UserRecord empty;
  empty.name = std::string(WithoutTrailing(callerName));
  empty.lastPlayed = today;
  empty.purged = 'N';
  return Merged(empty, player, atCheckIn, today);
}

// A save that returns has its record on the disk: synced while the lock is
// still held, so that a crash of the machine right after the goodbye does
// not lose the visit. A write that stops part of the way (a full or failing
// disk) would leave a record of old and new bytes, or part of one at the
// end: the slot gets back what it held (`was`), or the part is taken off,
// before the error is reported.
Status WriteAndSync(UserFilePass& pass, int64_t k, std::string_view bytes,
                    std::string_view was) {
  Status s = WriteRecord(pass, k, bytes);
  if (s.ok()) return pass.file->Sync();
  // The write's failure is what the log reports; the mending is a best try
  // on the same failing file, and its own failure would say no more.
  if (k <= pass.count) {
    WriteRecord(pass, k, was).IgnoreError();
  } else {
    pass.file->Truncate(pass.count * static_cast<int64_t>(kRecordSize))
        .IgnoreError();
  }
  return s;
}

}  // namespace

void SavePlayer(FileWork work, const std::string& callerName,
                const VisitTally& tally, UserRecord& player,
                UserRecord& atCheckIn) {
  const std::string today = work.clock.Today();
  // A visit that ends before its daily plays were checked (a hang-up at the
  // title screen) dealt nothing today: its day starts as CheckDailyPlays
  // would have started it, so that an earlier day's count is not saved under
  // today's date and does not lock the player out until tomorrow.
  if (!tally.dailyPlaysChecked && player.lastPlayed != today) {
    player.lastPlayed = today;
    player.playsToday = 0;
  }
  UserRecord written;
  Guard(work, Handler::kSaving, [&]() -> Status {
    UserFilePass pass;
    if (Status s = OpenUserFile(work.files, LockMode::kExclusive, pass);
        !s.ok()) {
      return s;
    }

    // Pass 1: the caller's own record.
    std::string bytes;
    int64_t k = 0;
    Status s = FindCallerRecord(pass, callerName, k, bytes);
    if (!s.ok()) return s;
    if (k != 0) {
      written = Merged(DecodeRecord(bytes), player, atCheckIn, today);
      return WriteAndSync(pass, k, EncodeRecord(written), bytes);
    }

    // Pass 2: the lowest purged slot; pass 3: after the last record.
    s = ScanRecords(
        pass,
        [&bytes](int64_t, std::string_view record) {
          if (record[kPurgedOffset] != 'Y') return false;
          bytes = record;
          return true;
        },
        k);
    if (!s.ok()) return s;
    if (k == 0) k = pass.count + 1;
    written = Fresh(callerName, player, atCheckIn, today);
    return WriteAndSync(pass, k, EncodeRecord(written), bytes);
  });

  // What the file now holds is the base of any later save in this visit.
  player.lastPlayed = written.lastPlayed;
  player.totalScore = written.totalScore;
  player.gamesPlayed = written.gamesPlayed;
  player.playsToday = written.playsToday;
  player.gamesWon = written.gamesWon;
  atCheckIn = written;
}

}  // namespace quentar
