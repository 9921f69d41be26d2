#include "render/board.h"

#include <cmath>

#include "render/card_art.h"
#include "session/serial/port.h"
#include "session/terminal.h"

namespace quentar {
namespace {

std::string Top(const std::string& pile) {
  return pile.size() < 2 ? std::string() : pile.substr(pile.size() - 2);
}

// The j-th card of a pile counted from its base.
std::string CardAt(const std::string& pile, int j) {
  return pile.substr(static_cast<size_t>(j) * 2, 2);
}

int Cards(const std::string& pile) { return static_cast<int>(pile.size() / 2); }

void Check(Door& door) { CheckSession(door, true); }

void DrawBoxes(Door& door) {
  Show(door,
       "\x1b[7;2H\x1b[0;1;34m\xDA\xC4\x1b[33mGAMES\x1b[34m"
       "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  Show(door, "\x1b[8;2H\xB3\x1b[0;1mPlayed:\x1b[8C\x1b[34m\xB3");
  Show(door, "\x1b[9;2H\xB3\x1b[0;1mWon:\x1b[11C\x1b[34m\xB3");
  Show(door, "\x1b[10;2H\xC0" + std::string(15, '\xC4') + "\xD9");
  Show(door,
       "\x1b[11;2H\xDA\xC4\x1b[33mSCORE\x1b[34m"
       "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  Show(door, "\x1b[12;2H\xB3\x1b[0;1mThis Game:\x1b[5C\x1b[34m\xB3");
  Show(door, "\x1b[13;2H\xB3\x1b[0;1mTotal:\x1b[9C\x1b[34m\xB3");
  Show(door, "\x1b[14;2H\xC0" + std::string(15, '\xC4') + "\xD9");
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

void GotoPile(Door& door, char pileId, int rowOffset) {
  const std::string cursor = PileCursor(pileId, rowOffset);
  if (!cursor.empty()) Show(door, cursor);
}

void ShowStockCount(Door& door) {
  const int n = Cards(door.game.stock);
  Show(door, std::string(n >= 10 ? "\x1b[0;1;34m\x1b[17;3H(\x1b[31m"
                                 : "\x1b[0;1;34m\x1b[17;3H (\x1b[31m") +
                 std::to_string(n) + "\x1b[34m)");
  Check(door);
}

void ShowWasteCount(Door& door) {
  Show(door, "\x1b[0;1;34m\x1b[17;20H(\x1b[31m" +
                 std::to_string(Cards(door.game.waste())) + "\x1b[34m) ");
  Check(door);
}

void ShowScore(Door& door) {
  Show(door, "\x1b[12;14H\x1b[0;32m" +
                 RightAligned(std::lround(door.game.gameScore), 3));
  Show(door, "\x1b[13;10H\x1b[0;32m" +
                 RightAligned(door.player.totalScore, 7));
  Check(door);
}

void DrawBoard(Door& door) {
  const GameState& game = door.game;
  ClearLocalText(door);
  Transmit(door, "\x1b[2J");  // the caller's terminal homes the cursor
  Show(door,
       "\x1b[0;1m            0                    1      2      3      4      "
       "5      6      7");
  Show(door, "\x1b[15;17H8");
  Check(door);

  static const char kFoundationSlots[] = "ABCD";
  for (int i = 1; i <= 4; ++i) {
    GotoPile(door, kFoundationSlots[i - 1], 0);
    const std::string top = Top(game.foundation[i]);
    DrawCard(door, top.empty() ? "NA" : top, 0);
    Check(door);
  }

  for (int k = 1; k <= 7; ++k) {
    const char id = static_cast<char>('0' + k);
    const int down = Cards(game.faceDown[k]);
    for (int j = 0; j < down; ++j) {
      GotoPile(door, id, j);
      DrawCard(door, "BK", 0);  // a face-down card always shows the back
      Check(door);
    }
    for (int j = 0; j < Cards(game.faceUp[k]); ++j) {
      GotoPile(door, id, down + j);
      DrawCard(door, CardAt(game.faceUp[k], j), 0);
      Check(door);
    }
  }
  for (int k = 1; k <= 7; ++k) {
    if (!game.faceUp[k].empty()) continue;
    GotoPile(door, static_cast<char>('0' + k), 0);
    DrawCard(door, "NK", 0);
  }

  GotoPile(door, '9', 0);
  DrawCard(door, game.stock.empty() ? "NK" : "BK", 0);
  GotoPile(door, '8', 0);
  const std::string wasteTop = Top(game.waste());
  DrawCard(door, wasteTop.empty() ? "NK" : wasteTop, 0);
  Check(door);

  DrawBoxes(door);
  Check(door);

  ShowWasteCount(door);
  ShowStockCount(door);
  Show(door, "\x1b[8;10H\x1b[0;32m" + RightAligned(door.player.gamesPlayed, 7));
  Show(door, "\x1b[9;10H\x1b[0;32m" + RightAligned(door.player.gamesWon, 7));
  Check(door);
  ShowScore(door);

  Show(door, std::string("\x1b[0;1;35m\x1b[21;8HQUENTAR  v") + kVersion);
  Show(door,
       "\x1b[22;2H\x1b[0;1;37mI = \x1b[33mInstructions  \x1b[37m# = "
       "\x1b[33mMove Card");
  Show(door,
       "\x1b[23;2H\x1b[0;1;37mR = \x1b[33mRedraw Screen \x1b[37mQ = "
       "\x1b[33mQuit");
  Show(door, "\x1b[24;2H\x1b[0;1;37m SPACE/ENTER = \x1b[33mDraw Card(s)");
  Check(door);
}

}  // namespace quentar
