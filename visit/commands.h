// The command loop: one key at a time, for the whole visit.
//
// No prompt is shown for a command; the board's key help lists them. The
// keys, in either case:
//   SPACE or ENTER   DrawFromStock
//   1 to 7, 8        MoveCard from that column, or from the waste (8), when
//                    its face-up pile holds a card; else nothing happens
//   Q                AskPlayAgain, then DealGame and DrawBoard; the game in
//                    progress is abandoned with its points kept
//   R                DrawBoard
//   I                ShowInstructions, then DrawBoard
// Every other key (9 and 0 among them) is ignored by the key wait.
#pragma once

#include "session/door.h"

namespace quentar {

// The valid keys of the command wait: the ones above and a carriage return.
inline constexpr const char* kCommandKeys = " 12345678QqRrIi\r";

// Runs from the first board of the visit to its end, across any number of
// games. Never returns: the visit ends inside the key wait (carrier, time,
// inactivity) or inside AskPlayAgain.
[[noreturn]] void RunCommandLoop(Door& door);

// One draw, with drawCount as set for this game:
//  - one-card draw: the stock's next card goes to the top of the waste; an
//    empty stock does nothing at all and sends nothing (the stock is dealt
//    through once per game);
//  - three-card draw: the next three cards, in order, or the last one or two,
//    go to the waste, the last of them on top; an empty stock takes the whole
//    waste back unchanged (the card drawn first is drawn first again),
//    drawing the card back at the stock and the empty picture at the waste.
// Then repaints the waste's top card, the empty picture at the stock when it
// has run out, and the waste and stock counts. Nothing else is redrawn.
void DrawFromStock(Door& door);

}  // namespace quentar
