/*
 * Applies one move to the piles and reports it in a MoveResult. ApplyMove checks the pile numbers,
 * then hands over to one of three helpers by source and target. Each helper tests the fit before
 * changing a pile, so a refused move returns a default result.
 */
#include "game/moves.h"

#include "game/cards.h"
#include "game/scoring.h"

namespace quentar {
namespace {

std::string& FaceUp(GameState& game, int pile) {
  return game.faceUp[static_cast<size_t>(pile)];
}

// Does nothing while face-up cards remain, so the call after a refused foundation move changes
// nothing.
void TurnUp(GameState& game, int column) {
  std::string& down = game.faceDown[static_cast<size_t>(column)];
  if (!FaceUp(game, column).empty() || down.empty()) return;
  FaceUp(game, column) = down.substr(down.size() - 2);
  down.erase(down.size() - 2);
}

// Whether card m may go onto the top of column t.
bool FitsColumn(GameState& game, const std::string& m, int t) {
  const std::string& target = FaceUp(game, t);
  if (target.empty()) return RankValue(m) == 13;
  std::string x = TopCard(target);
  return ColourLetter(m) != ColourLetter(x) && RankValue(m) == RankValue(x) - 1;
}

MoveResult ToFoundation(GameState& game, UserRecord& player, int s) {
  MoveResult result;
  std::string& from = FaceUp(game, s);
  std::string m = TopCard(from);
  int f = FoundationIndex(m);
  std::string& foundation = game.foundation[static_cast<size_t>(f)];
  // An empty foundation has rank 0, so only an ace, 1, fits; index 0 means no suit and is refused.
  if (f != 0 && RankValue(m) == RankValue(TopCard(foundation)) + 1) {
    foundation += m;
    from.erase(from.size() - 2);
    game.gameScore += 1;
    AddCapped(player.totalScore, 1);
    result.kind = MoveKind::kToFoundation;
    result.cards = m;
    result.foundation = f;
    result.won = GameWon(game);
  }
  if (s != kWastePile) TurnUp(game, s);
  return result;
}

MoveResult WasteToColumn(GameState& game, int t) {
  MoveResult result;
  std::string& waste = game.waste();
  std::string m = TopCard(waste);
  if (!FitsColumn(game, m, t)) return result;
  FaceUp(game, t) += m;
  waste.erase(waste.size() - 2);
  result.kind = MoveKind::kWasteToColumn;
  result.cards = m;
  return result;
}

MoveResult RunToColumn(GameState& game, int s, int t) {
  MoveResult result;
  // Copied because the source is cleared below; its first card must fit the target.
  std::string run = FaceUp(game, s);
  if (!FitsColumn(game, run.substr(0, 2), t)) return result;
  // A king into an empty column starts at its top row.
  result.targetRow = FaceUp(game, t).empty() ? 0 : ColumnCount(game, t);
  // The target row must be read before this append: 3 cards down and 2 up give 5.
  FaceUp(game, t) += run;
  FaceUp(game, s).clear();
  TurnUp(game, s);
  result.kind = MoveKind::kRunToColumn;
  result.cards = run;
  return result;
}

}  // namespace

MoveResult ApplyMove(GameState& game, UserRecord& player, int source,
                     int target) {
  // An empty source stops here, so the helpers can cut a card off without underflow.
  if (source < 1 || source > kWastePile || FaceUp(game, source).empty()) {
    return MoveResult{};
  }
  if (target == 0) return ToFoundation(game, player, source);
  if (target == source || target < 1 || target > 7) return MoveResult{};
  if (source == kWastePile) return WasteToColumn(game, target);
  return RunToColumn(game, source, target);
}

}  // namespace quentar
