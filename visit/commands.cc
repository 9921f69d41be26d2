/*
 * Turns single keys into card moves and redraws. Each command changes door.game first, then
 * collects the resulting pictures in a Frame and sends it with Paint, so the drawing reads the
 * state after the move. A win nests a whole new deal inside the move that caused it. VisitEnd
 * exceptions pass through uncaught, which is how the endless loop is left.
 */
#include "visit/commands.h"

#include <string>

#include "game/cards.h"
#include "game/draw.h"
#include "game/moves.h"
#include "game/scoring.h"
#include "render/board.h"
#include "render/card_art.h"
#include "session/terminal.h"
#include "visit/screens.h"
#include "visit/questions.h"

namespace quentar {

void RunCommandLoop(Door& door) {
  for (;;) {
    std::string key = GetKey(door, kCommandKeys);
    if (key.size() != 1) continue;
    char k = key[0];
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 'a' + 'A');
    switch (k) {
      case ' ':
      case '\r': DrawFromStock(door); break;
      case 'Q':
        AskPlayAgain(door);
        DealNextGame(door.game, door.player, *door.io.random, door.visit.tally);
        ShowBoard(door);
        break;
      case 'R': ShowBoard(door); break;
      case 'I':
        ShowInstructions(door);
        ShowBoard(door);
        break;
      default:  // "1" to "8": a column or the waste
        // The range test must come first: it keeps the index within 1 to 8.
        if (k >= '1' && k <= '8' &&
            !door.game.faceUp[static_cast<size_t>(k - '0')].empty()) {
          MoveCard(door, k);
        }
        break;
    }
  }
}

void DrawFromStock(Door& door) {
  DrawResult result = TakeFromStock(door.game);
  if (result == DrawResult::kNothing) return;
  Frame repaint;
  DrawStockRepaint(repaint, door.game, result == DrawResult::kTurnedOver);
  Paint(door, repaint);
}

void MoveCard(Door& door, char source) {
  const int s = source - '0';
  if (s < 1 || s > kWastePile ||
      door.game.faceUp[static_cast<size_t>(s)].empty()) {
    return;
  }
  Frame prompt;
  DrawMovePrompt(prompt, source);
  Paint(door, prompt);
  std::string key = GetKey(door, kTargetKeys);
  // Key '5' gives 5; a result that is not one character makes the source its own target.
  const int t = key.size() == 1 ? key[0] - '0' : s;

  MoveResult move = ApplyMove(door.game, door.player, s, t);
  // A reference, not a copy: after CelebrateWin it shows the newly dealt game.
  const GameState& game = door.game;
  Frame repaint;
  switch (move.kind) {
    case MoveKind::kToFoundation:
      // Foundation 1 gives 'A', foundation 4 gives 'D'.
      GotoPile(repaint, static_cast<char>('A' + move.foundation - 1), 0);
      DrawCard(repaint, move.cards, 0);
      ShowScore(repaint, game, door.player);
      if (move.won) {
        Paint(door, repaint);
        // Emptied because its bytes are already sent; otherwise the final Paint would send them
        // again over the new board.
        repaint = Frame{};
        // After a win this game is gone; the repaint below acts on the next.
        CelebrateWin(door);
      }
      DrawPileTop(repaint, game, s, 1);
      break;
    case MoveKind::kWasteToColumn:
      // The count already includes the moved card, so a count of 5 puts it at row 4.
      GotoPile(repaint, static_cast<char>('0' + t), ColumnCount(game, t) - 1);
      DrawCard(repaint, move.cards, 0);
      GotoPile(repaint, '8', 0);
      DrawCard(repaint,
               game.waste().empty() ? std::string("NK") : TopCard(game.waste()),
               0);
      break;
    case MoveKind::kRunToColumn:
      for (int j = 0; j < CardCount(move.cards); ++j) {
        // With targetRow 3, a run of three cards lands on rows 3, 4 and 5.
        GotoPile(repaint, static_cast<char>('0' + t), move.targetRow + j);
        DrawCard(repaint, CardAt(move.cards, j), 0);
      }
      DrawPileTop(repaint, game, s, CardCount(move.cards));
      break;
    case MoveKind::kNone:
      // A refused foundation play draws the source's top card again.
      if (t == 0) DrawPileTop(repaint, game, s, 1);
      break;
  }
  if (s == kWastePile) ShowWasteCount(repaint, game);
  EraseMovePrompt(repaint);
  Paint(door, repaint);
}

void CelebrateWin(Door& door) {
  // Bonus and tally come before the question, since a "no" there throws and the player is saved
  // from these values.
  AwardWin(door.game, door.player);
  ++door.visit.tally.gamesWon;
  Frame win;
  DrawWin(win);
  Paint(door, win);
  AskPlayAgain(door);
  DealNextGame(door.game, door.player, *door.io.random, door.visit.tally);
  ShowBoard(door);
}

void DealNextGame(GameState& game, UserRecord& player, Random& random,
                  VisitTally& tally) {
  ++tally.gamesDealt;
  // Captured by reference, so each deal continues the same random sequence.
  DealGame(game, player, [&random] { return random.Next(); });
}

}  // namespace quentar
