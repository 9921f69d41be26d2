// Saving the player at the end of a visit.
#pragma once

#include "session/door.h"

namespace quentar {

// Writes the current record back (own record, else the lowest purged slot,
// else appended) under one exclusive lock, then FinishSession.
[[noreturn]] void SavePlayerAndExit(Door& door);

}  // namespace quentar
