// The command loop: one key at a time, for the whole visit.
#pragma once

#include "session/door.h"

namespace quentar {

// Never returns; the visit ends inside the operations it calls.
[[noreturn]] void RunCommandLoop(Door& door);
// One draw from the stock (one or three cards, turning the waste over in
// three-card draw), with its redraws.
void DrawFromStock(Door& door);

}  // namespace quentar
