// The screens that end a visit, sent with their key waits: the out-of-plays
// screen and the goodbye. Their bytes come from render/goodbye.h.
#pragma once

#include "session/door.h"

namespace quentar {

// The out-of-plays screen (render/goodbye.h), a key, then the visit ends
// (kOutOfPlays: the player is saved with the counters unchanged).
[[noreturn]] void ShowOutOfPlays(Door& door);

// The goodbye, after the bulletins (render/goodbye.h draws its pieces):
//   1. the offer "Would you like to see the High Scores (Y/N)?" at row 18,
//      column 25, answered with Y, N, y or n - skipped when the caller is
//      gone (carrier, hang-up signal, the sysop's keyboard closed) or the
//      visit ended for inactivity or because the time was used up (the key
//      wait would end the visit again, and for the time without end);
//   2. "\e[0m" and the local text area cleared; the caller gets
//      "\e[0m\e[2J";
//   3. on Y or y: the ANSI bulletin as written (read under kBulletins), line
//      by line with CR LF, then "Press <ANY KEY> to continue..." and a key;
//   4. cleared again as in 2;
//   5. "Thank you for playing QUENTAR!" at row 5, column 25, "Now returning
//      you to " + the board's name + "!" at row 7;
//   6. the port closed.
// The key waits of 1 and 3 may end the visit once more (carrier,
// inactivity, time): the top of the visit then saves again, writes the
// bulletins again and comes back here, without the offer. Nothing waits
// after the goodbye.
void FinishSession(Door& door);

}  // namespace quentar
