// Scoring and the win.
//
// Scores only grow. A card played to a foundation gives one point to
// gameScore (this deal, 0 to 52, never saved) and one to the player's
// totalScore; a win adds a bonus to totalScore and counts in gamesWon.
// Drawing, turning the waste over, moves between piles, turn-ups and quitting
// change nothing. DealGame counts gamesPlayed and playsToday. The game only
// changes the record in memory; it is saved when the visit ends.
#pragma once

#include "game/counters.h"
#include "game/game_state.h"
#include "game/player.h"

namespace quentar {

inline constexpr int kWinBonusThreeCard = 100;
inline constexpr int kWinBonusOneCard = 50;

// True when all four foundations hold 13 cards. Tested after every card
// played to a foundation, and only then.
bool GameWon(const GameState& game);

// The win's bonus: gamesWon + 1, and totalScore + 100 when drawCount is 3,
// else + 50 (shown with the next board). Counted before the win is shown.
void AwardWin(const GameState& game, UserRecord& player);

}  // namespace quentar
