// The screens the visit shows between its questions: the title screen with
// the first draw-mode question, the board, and the instructions viewer. The
// bytes come from render/; these send them and wait for the keys.
#pragma once

#include "session/door.h"

namespace quentar {

// The title screen (render/title.h), then a wait for "1" or "3" only, which
// sets drawCount.
void ShowTitleScreen(Door& door);

// The whole board of the game in progress (render/board.h).
void ShowBoard(Door& door);

// Shows PLAYER.DOC (the door's working directory) to both sides, 23 file
// lines a page. After each full page it asks "Q>Quit  Any other key to
// continue..." and returns at once on Q or q; at the end of the file it
// shows "Press <ANY KEY> to continue..." and waits for any key. The caller
// redraws the board afterwards. The file is read under the instructions
// error handler: a missing or unreadable file ends the visit (kError) with
// "UNEXPECTED ERROR" on the local screen and QUENTAR.ERR (status 2),
// without saving the player.
void ShowInstructions(Door& door);

}  // namespace quentar
