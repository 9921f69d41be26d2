// Scoring and the win.
//
// Scores only grow. A card played to a foundation gives one point to
// gameScore (this deal, 0 to 52, never saved) and one to the player's
// totalScore; a win adds a bonus to totalScore and counts in gamesWon.
// Drawing, turning the waste over, moves between piles, turn-ups and quitting
// change nothing. DealGame counts gamesPlayed and playsToday. The game only
// changes the record in memory; it is saved when the visit ends.
#pragma once

#include <limits>

#include "session/door.h"

namespace quentar {

inline constexpr int kWinBonusThreeCard = 100;
inline constexpr int kWinBonusOneCard = 50;

// Adds `amount` (0 or more) to a counter of the player's record. A counter
// stops at the largest value of its type instead of overflowing, as the save
// caps the merged counters: a record that already holds the largest total
// stays there rather than turning negative.
template <typename T>
void AddCapped(T& counter, int amount) {
  const T most = std::numeric_limits<T>::max();
  counter = counter > most - amount ? most : static_cast<T>(counter + amount);
}

// True when all four foundations hold 13 cards. Tested after every card
// played to a foundation, and only then.
bool GameWon(const GameState& game);

// The win, right after the 52nd card's point is shown:
//  1. gamesWon + 1, and totalScore + 100 when drawCount is 3, else + 50
//     (shown with the next board);
//  2. four aces of spades on row 12 and four aces of hearts on row 19, at
//     columns 30, 40, 50 and 60, then "YOU WIN!!!" on row 16 from column 43
//     in bright magenta, over the board;
//  3. AskPlayAgain, which ends the visit unless the player takes another game
//     and its draw mode; then DealGame and DrawBoard.
// Returns only with the next game dealt and drawn.
void CelebrateWin(Door& door);

}  // namespace quentar
