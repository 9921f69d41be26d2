#include "game/scoring.h"

#include <string>

#include "game/cards.h"
#include "render/board.h"
#include "render/card_art.h"
#include "visit/session.h"
#include "session/terminal.h"

namespace quentar {

bool GameWon(const GameState& game) {
  for (int f = 1; f <= 4; ++f) {
    if (CardCount(game.foundation[f]) != 13) return false;
  }
  return true;
}

void CelebrateWin(Door& door) {
  AddCapped(door.player.gamesWon, 1);
  AddCapped(door.player.totalScore,
            door.game.drawCount == 3 ? kWinBonusThreeCard : kWinBonusOneCard);

  for (const char* card : {"AS", "AH"}) {
    const char* row = card[1] == 'S' ? "12" : "19";
    for (const char* column : {"30", "40", "50", "60"}) {
      Show(door, std::string("\x1b[") + row + ";" + column + "H");
      DrawCard(door, card, 0);
    }
  }
  Show(door, "\x1b[0;1;35m\x1b[16;43HYOU WIN!!!");

  AskPlayAgain(door);
  DealGame(door);
  DrawBoard(door);
}

}  // namespace quentar
