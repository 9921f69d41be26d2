// The title screen and the instructions viewer.
#pragma once

#include "session/door.h"

namespace quentar {

inline constexpr int kPageLines = 23;

// The status line, the title box and the first draw-mode question.
void ShowTitleScreen(Door& door);
// The status line on row 25 of the local console: name, connection text and
// "min.".
void DrawStatusLine(Door& door);
// PLAYER.DOC page by page.
void ShowInstructions(Door& door);

}  // namespace quentar
