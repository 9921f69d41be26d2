#include "render/title.h"

namespace quentar {
void ShowTitleScreen(Door& door) { door.game.drawCount = 3; }
void DrawStatusLine(Door&) {}
void ShowInstructions(Door&) {}
}  // namespace quentar
