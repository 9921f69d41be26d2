#include "records/save.h"

#include "records/bulletins.h"

namespace quentar {
void SavePlayerAndExit(Door& door) { FinishSession(door); }
}  // namespace quentar
