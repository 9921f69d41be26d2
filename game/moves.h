// The rules of a move.
//
//  - cards leave only the waste and the tableau columns; a card on a
//    foundation never comes back;
//  - "0" as the target sends the source's top card to the foundation of its
//    suit, when it is the ace of an empty foundation or one rank above the
//    foundation's top card; it scores one point in gameScore and in the
//    player's totalScore;
//  - from the waste, the top card goes onto a column whose top card is of
//    the other colour and one rank higher, or, a king only, into an empty
//    column;
//  - between columns the whole face-up run moves, tested by its base card by
//    the same rule; part of a run never moves to another column;
//  - any other move, and the source's own number, leaves everything as it
//    was, without a message.
// A column whose face-up run has gone turns its last face-down card up at
// once.
#pragma once

#include <string>

#include "game/game_state.h"
#include "game/player.h"

namespace quentar {

// The pile number of the waste as a move's source.
inline constexpr int kWastePile = 8;

// The valid keys of the "To:" wait: the columns and "0" for the foundation.
// The waste and the stock are never targets.
inline constexpr const char* kTargetKeys = "12345670";

enum class MoveKind {
  kNone,           // refused, or no move at all
  kToFoundation,   // the source's top card went to its foundation
  kWasteToColumn,  // the waste's top card went onto a column
  kRunToColumn,    // a column's face-up run went onto another column
};

// What a move did, for the repaint.
struct MoveResult {
  MoveKind kind = MoveKind::kNone;
  std::string cards;   // the card or the run that moved, base first
  int foundation = 0;  // kToFoundation: 1 H, 2 D, 3 S, 4 C
  int targetRow = 0;   // kRunToColumn: the row offset of the run's base
  bool won = false;    // the 52nd card reached its foundation
};

// Applies the rules to a move from `source` (1 to 7 a column, 8 the waste)
// to `target` (0 the foundation, 1 to 7 a column), with the point of a
// foundation play in gameScore and totalScore (AddCapped) and the source's
// turn-up. A source with no face-up card, or any other pair, changes
// nothing.
MoveResult ApplyMove(GameState& game, UserRecord& player, int source,
                     int target);

}  // namespace quentar
