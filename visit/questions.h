// The questions between games, asked over the board (render/questions.h
// draws them).
#pragma once

#include "session/door.h"

namespace quentar {

// Between games. When playsToday equals playsPerDay (read as a number; an
// equality test, unlike the start-up test) the out-of-plays screen ends the
// visit. Otherwise asks "Play another game (Y/N)?" at row 17, column 35
// over the board and waits for Y, N, y or n (other keys are ignored): Y or
// y asks the draw mode and returns, the caller then deals and redraws; N or
// n ends the visit (kDeclined), which saves the player.
void AskPlayAgain(Door& door);
// "Do you wish to play 3 card draw or 1 card draw? (3/1)" at row 18,
// column 25; only 1 and 3 are taken. Sets drawCount for the next deal.
void AskDrawMode(Door& door);

}  // namespace quentar
