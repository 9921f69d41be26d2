// The move command and the rules of the game.
#pragma once

#include <string_view>

#include "session/door.h"

namespace quentar {

// source is "1" to "8" (8 the waste); its face-up pile is not empty. Asks
// for the target, applies the rules, redraws what changed, erases the
// prompts.
void MoveCard(Door& door, char source);

}  // namespace quentar
