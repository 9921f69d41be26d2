#include "visit/commands.h"

#include "game/cards.h"
#include "game/moves.h"
#include "render/board.h"
#include "render/card_art.h"
#include "render/title.h"
#include "visit/session.h"
#include "session/terminal.h"

namespace quentar {

void RunCommandLoop(Door& door) {
  for (;;) {
    std::string key = GetKey(door, kCommandKeys);
    if (key.size() != 1) continue;
    char k = key[0];
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    switch (k) {
      case ' ':
      case '\r':
        DrawFromStock(door);
        break;
      case 'Q':
        AskPlayAgain(door);
        DealGame(door);
        DrawBoard(door);
        break;
      case 'R':
        DrawBoard(door);
        break;
      case 'I':
        ShowInstructions(door);
        DrawBoard(door);
        break;
      default:  // "1" to "8": a column or the waste
        if (k >= '1' && k <= '8' && !door.game.faceUp[k - '0'].empty()) {
          MoveCard(door, k);
        }
        break;
    }
  }
}

void DrawFromStock(Door& door) {
  GameState& game = door.game;
  std::string& waste = game.waste();
  if (game.drawCount == 1) {
    if (game.stock.empty()) return;
    waste += game.stock.substr(0, 2);
    game.stock.erase(0, 2);
  } else if (game.stock.empty()) {
    // Turning the waste over costs nothing and may be repeated.
    game.stock = waste;
    waste.clear();
    GotoPile(door, '9', 0);
    DrawCard(door, "BK", 0);
    GotoPile(door, '8', 0);
    DrawCard(door, "NK", 0);
  } else {
    size_t take = game.stock.size() < 6 ? game.stock.size() : 6;
    waste += game.stock.substr(0, take);
    game.stock.erase(0, take);
  }

  // An empty waste draws no picture here: the "NK" above stays.
  GotoPile(door, '8', 0);
  DrawCard(door, TopCard(waste), 0);
  if (game.stock.empty()) {
    GotoPile(door, '9', 0);
    DrawCard(door, "NK", 0);
  }
  ShowWasteCount(door);
  ShowStockCount(door);
}

}  // namespace quentar
