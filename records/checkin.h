// Check-in and the daily plays.
#pragma once

#include "session/door.h"

namespace quentar {

// Local mode: asks the sysop for a name and fills SessionInfo with the
// local-visit values. Ends the program on an empty name (status 1).
void PromptLocalName(Door& door);
// Purges stale records, then finds the caller's record or prepares a new
// one as the current record.
void CheckInPlayer(Door& door);
// A new day resets the plays; plays used up end the visit.
void CheckDailyPlays(Door& door);
// The out-of-plays screen, a key, then the save and goodbye.
[[noreturn]] void ShowOutOfPlays(Door& door);

}  // namespace quentar
