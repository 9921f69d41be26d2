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

// The caller's own record as found in the file, with the visit's changes on
// top of what other nodes changed since check-in.
UserRecord Merged(const UserRecord& stored, const UserRecord& visit,
                  const UserRecord& atCheckIn, const std::string& today) {
  UserRecord out = stored;
  out.lastPlayed = today;
  auto plus = [](int32_t mine, int32_t now, int32_t then) {
    return Clamped<int32_t>(int64_t{mine} + now - then);
  };
  out.totalScore =
      plus(visit.totalScore, stored.totalScore, atCheckIn.totalScore);
  out.gamesPlayed =
      plus(visit.gamesPlayed, stored.gamesPlayed, atCheckIn.gamesPlayed);
  out.gamesWon = plus(visit.gamesWon, stored.gamesWon, atCheckIn.gamesWon);

  // Plays of other nodes count only on the day this visit counts.
  int64_t others = 0;
  if (stored.lastPlayed == atCheckIn.lastPlayed) {
    others = int64_t{stored.playsToday} - atCheckIn.playsToday;
  } else if (stored.lastPlayed == visit.lastPlayed) {
    others = stored.playsToday;
  }
  out.playsToday = Clamped<int16_t>(visit.playsToday + others);
  return out;
}

UserRecord Fresh(const Door& door, const std::string& today) {
  UserRecord out = door.player;
  out.name = std::string(WithoutTrailing(door.session.callerName));
  out.lastPlayed = today;
  out.purged = 'N';
  return out;
}

// A save that returns has its record on the disk: synced while the lock is
// still held, so that a crash of the machine right after the goodbye does
// not lose the visit.
ErrorCode WriteAndSync(UserFilePass& pass, int64_t k, std::string_view bytes) {
  if (ErrorCode c = WriteRecord(pass, k, bytes)) return c;
  return pass.file->Sync();
}

}  // namespace

void SavePlayer(Door& door) {
  const std::string today = door.io.clock->Today();
  // A visit that ends before its daily plays were checked (a hang-up at the
  // title screen) dealt nothing today: its day starts as CheckDailyPlays
  // would have started it, so that an earlier day's count is not saved under
  // today's date and does not lock the player out until tomorrow.
  if (!door.visit.dailyPlaysChecked && door.player.lastPlayed != today) {
    door.player.lastPlayed = today;
    door.player.playsToday = 0;
  }
  UserRecord written;
  Guard(door, Handler::kSaving, [&]() -> ErrorCode {
    UserFilePass pass;
    if (ErrorCode c = OpenUserFile(door, LockMode::kExclusive, pass)) return c;

    // Pass 1: the caller's own record.
    std::string bytes;
    int64_t k = 0;
    ErrorCode c = FindCallerRecord(pass, door.session.callerName, k, bytes);
    if (c != 0) return c;
    if (k != 0) {
      written =
          Merged(DecodeRecord(bytes), door.player, door.playerAtCheckIn, today);
      return WriteAndSync(pass, k, EncodeRecord(written));
    }

    // Pass 2: the lowest purged slot; pass 3: after the last record.
    c = ScanRecords(
        pass,
        [](int64_t, std::string_view record) {
          return record[kPurgedOffset] == 'Y';
        },
        k);
    if (c != 0) return c;
    if (k == 0) k = pass.count + 1;
    written = Fresh(door, today);
    return WriteAndSync(pass, k, EncodeRecord(written));
  });

  // What the file now holds is the base of any later save in this visit.
  door.player.lastPlayed = written.lastPlayed;
  door.player.totalScore = written.totalScore;
  door.player.gamesPlayed = written.gamesPlayed;
  door.player.playsToday = written.playsToday;
  door.player.gamesWon = written.gamesWon;
  door.playerAtCheckIn = written;
}

}  // namespace quentar
