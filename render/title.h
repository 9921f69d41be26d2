// The two screens outside the board: the title screen that opens every
// visit with the first draw-mode question, and the instructions viewer that
// shows PLAYER.DOC page by page.
#pragma once

#include <string>

#include "session/door.h"

namespace quentar {

// File lines per page of the instructions viewer.
inline constexpr int kPageLines = 23;

// Clears both screens, writes the local status line, draws the framed title
// box (rows 2-12, columns 20-61) with the door's name, version and credits,
// and asks "Do you wish to play 3 card draw or 1 card draw? (3/1)". Waits
// for "1" or "3" only and sets drawCount from it. Its own session checks do
// not enforce the time limit (the key wait does); carrier loss ends the
// visit.
void ShowTitleScreen(Door& door);

// The text of the local status line, exactly 80 cells: the caller's name,
// "  (", the connection text, ")", blanks, and "min." in columns 76-79. A
// name and connection text too long for it are cut after column 75, so the
// line never passes column 80 and "min." always shows. Columns 70-74 are
// the minutes field that CheckSession writes.
std::string StatusLineText(const SessionInfo& session);
// Writes StatusLineText on row 25 of the local console (black on light
// grey, outside the ANSI stream). The caller never sees it.
void DrawStatusLine(Door& door);

// Shows PLAYER.DOC (the door's working directory) to both sides, 23 file
// lines a page. After each full page it asks "Q>Quit  Any other key to
// continue..." and returns at once on Q or q; at the end of the file it
// shows "Press <ANY KEY> to continue..." and waits for any key. The caller
// redraws the board afterwards. The file is read under the instructions
// error handler: a missing or unreadable file shows "UNEXPECTED ERROR" on
// the local screen, writes QUENTAR.ERR and ends the program (status 2)
// without saving the player.
void ShowInstructions(Door& door);

}  // namespace quentar
