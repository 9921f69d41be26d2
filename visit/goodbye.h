// The screens that end a visit, sent with their key waits: the out-of-plays
// screen and the goodbye. Their bytes come from render/goodbye.h.
#pragma once

#include "session/door.h"

namespace quentar {

// The out-of-plays screen (render/goodbye.h), a key, then the visit ends
// (kOutOfPlays: the player is saved with the counters unchanged).
[[noreturn]] void ShowOutOfPlays(Door& door);

}  // namespace quentar
