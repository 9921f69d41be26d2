// The visit from start to end: the start-up order, the questions between
// games, the ANSI refusal and the end of the program.
#pragma once

#include <string>

#include "session/door.h"

namespace quentar {

// Runs one visit; never returns (the program ends inside an end path).
// door.io and door.visit.commandTail are set by the caller.
[[noreturn]] void RunSession(Door& door);
// Returns only when the caller has ANSI; otherwise refuses (status 1).
void RequireAnsi(Door& door);
// "Play another game (Y/N)?": ends the visit or returns with the next
// game's draw mode chosen.
void AskPlayAgain(Door& door);
// "Do you wish to play 3 card draw or 1 card draw?": sets drawCount.
void AskDrawMode(Door& door);

// Closes the caller's line and the console and ends the program with
// `status`. Every end path of the door finishes here.
[[noreturn]] void EndProgram(Door& door, int status);

}  // namespace quentar
