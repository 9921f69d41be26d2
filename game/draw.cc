/*
 * Moves cards between stock and waste as substrings, off the left end and onto the right, so their
 * order is kept.
 */
#include "game/draw.h"

namespace quentar {

DrawResult TakeFromStock(GameState& game) {
  std::string& waste = game.waste();
  if (game.drawCount == 1) {
    if (game.stock.empty()) return DrawResult::kNothing;
    waste += game.stock.substr(0, 2);
    game.stock.erase(0, 2);
    return DrawResult::kDrawn;
  }
  if (game.stock.empty()) {
    game.stock = waste;
    waste.clear();
    return DrawResult::kTurnedOver;
  }
  // Six characters are three cards; a stock of four gives two.
  size_t take = game.stock.size() < 6 ? game.stock.size() : 6;
  waste += game.stock.substr(0, take);
  game.stock.erase(0, take);
  return DrawResult::kDrawn;
}

}  // namespace quentar
