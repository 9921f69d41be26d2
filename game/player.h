// One player's record: the name, the day last played and the counters. The
// rules count into it (game/counters.h), the user file stores it in 75 bytes
// (records/user_record.h) and the visit holds the caller's (session/door.h).
#pragma once

#include <cstdint>
#include <string>

namespace quentar {

struct UserRecord {
  std::string name;        // as stored: up to 50 bytes
  std::string lastPlayed;  // "MM-DD-YYYY"
  int32_t totalScore = 0;
  int32_t gamesPlayed = 0;
  int16_t playsToday = 0;
  int32_t gamesWon = 0;
  char purged = 'N';  // 'Y' = slot free
};

}  // namespace quentar
