#include "game/scoring.h"

namespace quentar {
bool GameWon(const GameState&) { return false; }
void CelebrateWin(Door&) {}
}  // namespace quentar
