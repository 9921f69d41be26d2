// The command loop: one key at a time, for the whole visit, and the
// commands it runs. The rules come from game/, the bytes from render/; the
// commands send them and ask the questions between games.
//
// No prompt is shown for a command; the board's key help lists them. The
// keys, in either case:
//   SPACE or ENTER   DrawFromStock
//   1 to 7, 8        MoveCard from that column, or from the waste (8), when
//                    its face-up pile holds a card; else nothing happens
//   Q                AskPlayAgain, then DealNextGame and the board; the game in
//                    progress is abandoned with its points kept
//   R                the board again
//   I                ShowInstructions, then the board
// Every other key (9 and 0 among them) is ignored by the key wait.
#pragma once

#include "session/door.h"

namespace quentar {

// The valid keys of the command wait: the ones above and a carriage return.
inline constexpr const char* kCommandKeys = " 12345678QqRrIi\r";

// Runs from the first board of the visit to its end, across any number of
// games. Leaves only by a VisitEnd: from a key wait (carrier, time,
// inactivity) or from AskPlayAgain.
[[noreturn]] void RunCommandLoop(Door& door);

// One draw (game/draw.h), then its repaint: the waste's top card, the empty
// picture at a stock that has run out, the waste and stock counts (a waste
// turned over first shows the back at the stock). A one-card draw from an
// empty stock sends nothing.
void DrawFromStock(Door& door);

// The move command. source is the key pressed, "1" to "7" for a column or "8"
// for the waste, and its face-up pile holds a card (otherwise nothing
// happens). Sends "Move" with the source and "To:" on rows 12 and 13 from
// column 20, waits for the target key, applies the rules (game/moves.h) and
// repaints only the pictures that changed: the foundation and the source's
// new top card after a foundation play (the source's top card is drawn
// again in place also when a "0" is refused), the moved cards and the
// source's new top card after a move between piles, and the score after a
// point. When the 52nd card reaches its foundation, CelebrateWin runs
// before the prompts are erased; the rest then acts on the next game, which
// is already dealt and drawn. A move from the waste always ends with the
// waste count; the last thing sent erases the two prompts.
void MoveCard(Door& door, char source);

// The win, right after the 52nd card's point is shown: the bonus
// (game/scoring.h), the aces and "YOU WIN!!!" over the board, then
// AskPlayAgain, DealNextGame and the board. Returns only with the next game
// dealt and drawn.
void CelebrateWin(Door& door);

// A new deal (game/cards.h) for the caller's record from the run's random
// source, counted in the visit's deals (for the visit log).
void DealNextGame(GameState& game, UserRecord& player, Random& random,
                  VisitTally& tally);

}  // namespace quentar
