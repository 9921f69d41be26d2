/*
 * Tells a finished deal by the card counts of foundations 1 to 4, and books a win into the
 * player's record through AddCapped.
 */
#include "game/scoring.h"

#include <string>

#include "game/cards.h"

namespace quentar {

bool GameWon(const GameState& game) {
  for (size_t f = 1; f <= 4; ++f) {
    if (CardCount(game.foundation[f]) != 13) return false;
  }
  return true;
}

void AwardWin(const GameState& game, UserRecord& player) {
  AddCapped(player.gamesWon, 1);
  AddCapped(player.totalScore,
            game.drawCount == 3 ? kWinBonusThreeCard : kWinBonusOneCard);
}

}  // namespace quentar
