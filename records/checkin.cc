#include "records/checkin.h"

#include "records/save.h"

namespace quentar {
void PromptLocalName(Door&) {}
void CheckInPlayer(Door&) {}
void CheckDailyPlays(Door&) {}
void ShowOutOfPlays(Door& door) { SavePlayerAndExit(door); }
}  // namespace quentar
