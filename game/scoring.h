// Scoring and the win.
#pragma once

#include "session/door.h"

namespace quentar {

inline constexpr int kWinBonusThreeCard = 100;
inline constexpr int kWinBonusOneCard = 50;

// True when all four foundations hold 13 cards.
bool GameWon(const GameState& game);
// Counts the win and its bonus, draws the aces and "YOU WIN!!!", then asks
// to play again; returns with the next game dealt and drawn.
void CelebrateWin(Door& door);

}  // namespace quentar
