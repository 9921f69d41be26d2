// The board on the 80 x 25 screen: pile positions, the full redraw and the
// small number displays. Everything is sent to both sides.
#pragma once

#include <string>

#include "session/door.h"

namespace quentar {

// The cursor sequence of a pile slot; empty for a character that is no
// PileId. rowOffset is used only for tableau columns "1" to "7".
std::string PileCursor(char pileId, int rowOffset);
// Sends PileCursor to both sides.
void GotoPile(Door& door, char pileId, int rowOffset);
// Clears the screen and draws the whole board from the current state.
void DrawBoard(Door& door);
void ShowStockCount(Door& door);
void ShowWasteCount(Door& door);
void ShowScore(Door& door);

// A number right-aligned in a field of `width` blanks; a number wider than
// its field is shown whole.
std::string RightAligned(long value, int width);

}  // namespace quentar
