// Drawing from the stock: one draw of the command loop's SPACE or ENTER.
#pragma once

#include "game/game_state.h"

namespace quentar {

enum class DrawResult {
  kNothing,     // one-card draw from an empty stock: nothing changes
  kDrawn,       // cards went from the stock to the waste
  kTurnedOver,  // three-card draw from an empty stock: the waste went back
};

// One draw, with drawCount as set for this game:
//  - one-card draw: the stock's next card goes to the top of the waste; an
//    empty stock does nothing (the stock is dealt through once per game);
//  - three-card draw: the next three cards, in order, or the last one or
//    two, go to the waste, the last of them on top; an empty stock takes the
//    whole waste back unchanged (the card drawn first is drawn first again).
// Turning the waste over costs nothing and may be repeated.
DrawResult TakeFromStock(GameState& game);

}  // namespace quentar
