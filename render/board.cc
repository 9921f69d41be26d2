#include "render/board.h"

#include <cmath>

#include "game/cards.h"
#include "render/card_art.h"

namespace quentar {
namespace {

void DrawBoxes(Frame& out) {
  out.Both(
      "\x1b[7;2H\x1b[0;1;34m\xDA\xC4\x1b[33mGAMES\x1b[34m"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  out.Both("\x1b[8;2H\xB3\x1b[0;1mPlayed:\x1b[8C\x1b[34m\xB3");
  out.Both("\x1b[9;2H\xB3\x1b[0;1mWon:\x1b[11C\x1b[34m\xB3");
  out.Both("\x1b[10;2H\xC0" + std::string(15, '\xC4') + "\xD9");
  out.Both(
      "\x1b[11;2H\xDA\xC4\x1b[33mSCORE\x1b[34m"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  out.Both("\x1b[12;2H\xB3\x1b[0;1mThis Game:\x1b[5C\x1b[34m\xB3");
  out.Both("\x1b[13;2H\xB3\x1b[0;1mTotal:\x1b[9C\x1b[34m\xB3");
  out.Both("\x1b[14;2H\xC0" + std::string(15, '\xC4') + "\xD9");
}

}  // namespace

std::string RightAligned(long value, int width) {
  std::string digits = std::to_string(value);
  const int pad = width - static_cast<int>(digits.size());
  return pad > 0 ? std::string(static_cast<size_t>(pad), ' ') + digits
                 : digits;
}

std::string PileCursor(char pileId, int rowOffset) {
  switch (pileId) {
    case 'A': return "\x1b[2;2H";
    case 'B': return "\x1b[2;8H";
    case 'C': return "\x1b[2;14H";
    case 'D': return "\x1b[2;20H";
    case '8': return "\x1b[16;15H";
    case '9': return "\x1b[16;7H";
    default: break;
  }
  if (pileId >= '1' && pileId <= '7') {
    const int column = 32 + 7 * (pileId - '1');
    return "\x1b[" + std::to_string(rowOffset + 2) + ";" +
           std::to_string(column) + "H";
  }
  return "";
}

void GotoPile(Frame& out, char pileId, int rowOffset) {
  const std::string cursor = PileCursor(pileId, rowOffset);
  if (!cursor.empty()) out.Both(cursor);
}

void ShowStockCount(Frame& out, const GameState& game) {
  const int n = CardCount(game.stock);
  out.Both(std::string(n >= 10 ? "\x1b[0;1;34m\x1b[17;3H(\x1b[31m"
                                 : "\x1b[0;1;34m\x1b[17;3H (\x1b[31m") +
                 std::to_string(n) + "\x1b[34m)");
  out.Check();
}

void ShowWasteCount(Frame& out, const GameState& game) {
  out.Both("\x1b[0;1;34m\x1b[17;20H(\x1b[31m" +
                 std::to_string(CardCount(game.waste())) + "\x1b[34m) ");
  out.Check();
}

void ShowScore(Frame& out, const GameState& game,
               const UserRecord& player) {
  out.Both("\x1b[12;14H\x1b[0;32m" +
                 RightAligned(std::lround(game.gameScore), 3));
  out.Both("\x1b[13;10H\x1b[0;32m" +
                 RightAligned(player.totalScore, 7));
  out.Check();
}

void DrawBoard(Frame& out, const GameState& game, const UserRecord& player) {
  out.ClearLocal();
  out.Caller("\x1b[2J");  // the caller's terminal homes the cursor
  out.Both(
      "\x1b[0;1m            0                    1      2      3      4      "
       "5      6      7");
  out.Both("\x1b[15;17H8");
  out.Check();

  static const char kFoundationSlots[] = "ABCD";
  for (size_t i = 1; i <= 4; ++i) {
    GotoPile(out, kFoundationSlots[i - 1], 0);
    const std::string top = TopCard(game.foundation[i]);
    DrawCard(out, top.empty() ? "NA" : top, 0);
    out.Check();
  }

  for (size_t k = 1; k <= 7; ++k) {
    const char id = static_cast<char>('0' + k);
    const int down = CardCount(game.faceDown[k]);
    for (int j = 0; j < down; ++j) {
      GotoPile(out, id, j);
      DrawCard(out, "BK", 0);  // a face-down card always shows the back
      out.Check();
    }
    for (int j = 0; j < CardCount(game.faceUp[k]); ++j) {
      GotoPile(out, id, down + j);
      DrawCard(out, CardAt(game.faceUp[k], j), 0);
      out.Check();
    }
  }
  for (size_t k = 1; k <= 7; ++k) {
    if (!game.faceUp[k].empty()) continue;
    GotoPile(out, static_cast<char>('0' + k), 0);
    DrawCard(out, "NK", 0);
  }

  GotoPile(out, '9', 0);
  DrawCard(out, game.stock.empty() ? "NK" : "BK", 0);
  GotoPile(out, '8', 0);
  const std::string wasteTop = TopCard(game.waste());
  DrawCard(out, wasteTop.empty() ? "NK" : wasteTop, 0);
  out.Check();

  DrawBoxes(out);
  out.Check();

  ShowWasteCount(out, game);
  ShowStockCount(out, game);
  out.Both("\x1b[8;10H\x1b[0;32m" + RightAligned(player.gamesPlayed, 7));
  out.Both("\x1b[9;10H\x1b[0;32m" + RightAligned(player.gamesWon, 7));
  out.Check();
  ShowScore(out, game, player);

  out.Both(std::string("\x1b[0;1;35m\x1b[21;8HQUENTAR  v") + kVersion);
  out.Both(
      "\x1b[22;2H\x1b[0;1;37mI = \x1b[33mInstructions  \x1b[37m# = "
       "\x1b[33mMove Card");
  out.Both(
      "\x1b[23;2H\x1b[0;1;37mR = \x1b[33mRedraw Screen \x1b[37mQ = "
       "\x1b[33mQuit");
  out.Both("\x1b[24;2H\x1b[0;1;37m SPACE/ENTER = \x1b[33mDraw Card(s)");
  out.Check();
}

void DrawStockRepaint(Frame& out, const GameState& game, bool turnedOver) {
  if (turnedOver) {
    GotoPile(out, '9', 0);
    DrawCard(out, "BK", 0);
    GotoPile(out, '8', 0);
    DrawCard(out, "NK", 0);
  }
  // An empty waste draws no picture here: the "NK" above stays.
  GotoPile(out, '8', 0);
  DrawCard(out, TopCard(game.waste()), 0);
  if (game.stock.empty()) {
    GotoPile(out, '9', 0);
    DrawCard(out, "NK", 0);
  }
  ShowWasteCount(out, game);
  ShowStockCount(out, game);
}

void DrawPileTop(Frame& out, const GameState& game, int pile, int blankRows) {
  const char id = static_cast<char>('0' + pile);
  const std::string& up = game.faceUp[static_cast<size_t>(pile)];
  if (up.empty() && game.faceDown[static_cast<size_t>(pile)].empty()) {
    GotoPile(out, id, 0);
    DrawCard(out, "NK", blankRows);
    return;
  }
  GotoPile(out, id, ColumnCount(game, pile) - 1);
  DrawCard(out, TopCard(up), blankRows);
}

void DrawMovePrompt(Frame& out, char source) {
  out.Both(std::string("\x1b[0;1;33m\x1b[12;20HMove \x1b[37m") + source);
  out.Both("\x1b[33m\x1b[13;20HTo: \x1b[37m");
}

void EraseMovePrompt(Frame& out) {
  out.Both("\x1b[0m\x1b[12;20H      ");
  out.Both("\x1b[13;20H     ");
}

void DrawWin(Frame& out) {
  for (const char* card : {"AS", "AH"}) {
    const char* row = card[1] == 'S' ? "12" : "19";
    for (const char* column : {"30", "40", "50", "60"}) {
      out.Both(std::string("\x1b[") + row + ";" + column + "H");
      DrawCard(out, card, 0);
    }
  }
  out.Both("\x1b[0;1;35m\x1b[16;43HYOU WIN!!!");
}

}  // namespace quentar
