// The move command and the rules of the game.
//
// The rules:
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

#include <string_view>

#include "session/door.h"

namespace quentar {

// The valid keys of the "To:" wait: the columns and "0" for the foundation.
// The waste and the stock are never targets.
inline constexpr const char* kTargetKeys = "12345670";

// The move command. source is the key pressed, "1" to "7" for a column or "8"
// for the waste, and its face-up pile holds a card (otherwise nothing
// happens). Sends "Move" with the source and "To:" on rows 12 and 13 from
// column 20, waits for the target key, applies the rules and repaints only
// the pictures that changed: the foundation and the source's new top card
// after a foundation play (the source's top card is drawn again in place also
// when a "0" is refused), the moved cards and the source's new top card after
// a move between piles, and the score after a point. When the 52nd card
// reaches its foundation, CelebrateWin runs before the prompts are erased;
// the rest then acts on the next game, which is already dealt and drawn. A
// move from the waste always ends with the waste count; the last thing sent
// erases the two prompts. The visit may end inside the key wait, a drawing's
// session check, or the win's play-again question.
void MoveCard(Door& door, char source);

}  // namespace quentar
