#include "render/board.h"

#include <cmath>

#include "game/cards.h"
#include "render/card_art.h"
#include "session/facts.h"
#include "text/ansi.h"

namespace quentar {
namespace {

using ansi::At;
using ansi::kBlue;
using ansi::kBright;
using ansi::kGreen;
using ansi::kMagenta;
using ansi::kRed;
using ansi::kReset;
using ansi::kWhite;
using ansi::kYellow;
using ansi::Right;
using ansi::Sgr;

// The GAMES and SCORE boxes stand in column 2 with 15 cells between their
// blue single-line edges; the title sits in the top edge after one rule.
// Only the first edge sets the blue: every later piece finds it still set
// (a label sets its own colour and gives the blue back).
constexpr size_t kBoxInside = 15;

std::string BoxTop(int row, const std::string& colour,
                   const std::string& title) {
  return At(row, 2) + colour + "\xDA\xC4" + Sgr(kYellow) + title + Sgr(kBlue) +
         std::string(kBoxInside - 1 - title.size(), '\xC4') + "\xBF";
}

// A label in bright grey, the cursor over the field its number fills later.
std::string BoxLine(int row, const std::string& label) {
  return At(row, 2) + "\xB3" + Sgr(kReset, kBright) + label +
         Right(static_cast<int>(kBoxInside - label.size())) + Sgr(kBlue) +
         "\xB3";
}

std::string BoxBottom(int row) {
  return At(row, 2) + "\xC0" + std::string(kBoxInside, '\xC4') + "\xD9";
}

// The pieces that never change are made once, on the first board.
void DrawBoxes(Frame& out) {
  static const std::string kPieces[] = {
      BoxTop(7, Sgr(kReset, kBright, kBlue), "GAMES"),
      BoxLine(8, "Played:"),
      BoxLine(9, "Won:"),
      BoxBottom(10),
      BoxTop(11, "", "SCORE"),
      BoxLine(12, "This Game:"),
      BoxLine(13, "Total:"),
      BoxBottom(14),
  };
  for (const std::string& piece : kPieces) out.Both(piece);
}

// A key in bright white and what it does in yellow, twice on a line.
std::string KeyHelp(int row, const std::string& key1, const std::string& what1,
                    const std::string& key2, const std::string& what2) {
  std::string line =
      At(row, 2) + Sgr(kReset, kBright, kWhite) + key1 + Sgr(kYellow) + what1;
  if (!key2.empty()) line += Sgr(kWhite) + key2 + Sgr(kYellow) + what2;
  return line;
}

void DrawTitleAndHelp(Frame& out) {
  static const std::string kPieces[] = {
      Sgr(kReset, kBright, kMagenta) + At(21, 8) + "QUENTAR  v" + kVersion,
      KeyHelp(22, "I = ", "Instructions  ", "# = ", "Move Card"),
      KeyHelp(23, "R = ", "Redraw Screen ", "Q = ", "Quit"),
      KeyHelp(24, " SPACE/ENTER = ", "Draw Card(s)", "", ""),
  };
  for (const std::string& piece : kPieces) out.Both(piece);
}

// A counter's number in green, right-aligned in its field.
void DrawField(Frame& out, int row, int column, long value, int width) {
  static const std::string kGreenField = Sgr(kReset, kGreen);
  out.Both(At(row, column) + kGreenField + RightAligned(value, width));
}

}  // namespace

std::string RightAligned(long value, int width) {
  std::string digits = std::to_string(value);
  const int pad = width - static_cast<int>(digits.size());
  return pad > 0 ? std::string(static_cast<size_t>(pad), ' ') + digits : digits;
}

std::string PileCursor(char pileId, int rowOffset) {
  switch (pileId) {
    case 'A': return At(2, 2);
    case 'B': return At(2, 8);
    case 'C': return At(2, 14);
    case 'D': return At(2, 20);
    case '8': return At(16, 15);
    case '9': return At(16, 7);
    default: break;
  }
  if (pileId >= '1' && pileId <= '7') {
    return At(rowOffset + 2, 32 + 7 * (pileId - '1'));
  }
  return "";
}

void GotoPile(Frame& out, char pileId, int rowOffset) {
  const std::string cursor = PileCursor(pileId, rowOffset);
  if (!cursor.empty()) out.Both(cursor);
}

void ShowStockCount(Frame& out, const GameState& game) {
  // A red count in blue brackets from column 3; a one-digit count starts a
  // blank later, so its closing bracket stays in column 6 and the blank
  // covers a wider count's opening one.
  static const std::string kWide =
      Sgr(kReset, kBright, kBlue) + At(17, 3) + "(" + Sgr(kRed);
  static const std::string kNarrow =
      Sgr(kReset, kBright, kBlue) + At(17, 3) + " (" + Sgr(kRed);
  static const std::string kClose = Sgr(kBlue) + ")";
  const int n = CardCount(game.stock);
  out.Both((n >= 10 ? kWide : kNarrow) + std::to_string(n) + kClose);
  out.Check();
}

void ShowWasteCount(Frame& out, const GameState& game) {
  static const std::string kOpen =
      Sgr(kReset, kBright, kBlue) + At(17, 20) + "(" + Sgr(kRed);
  static const std::string kClose = Sgr(kBlue) + ") ";
  out.Both(kOpen + std::to_string(CardCount(game.waste())) + kClose);
  out.Check();
}

void ShowScore(Frame& out, const GameState& game, const UserRecord& player) {
  DrawField(out, 12, 14, std::lround(game.gameScore), 3);
  DrawField(out, 13, 10, player.totalScore, 7);
  out.Check();
}

void DrawBoard(Frame& out, const GameState& game, const UserRecord& player) {
  out.ClearLocal();
  // The pile numbers over the piles, bright.
  static const std::string kLabels =
      Sgr(kReset, kBright) +
      "            0                    1      2      3      4      "
      "5      6      7";
  static const std::string kWasteLabel = At(15, 17) + "8";
  out.Caller(ansi::kClear);  // the caller's terminal homes the cursor
  out.Both(kLabels);
  out.Both(kWasteLabel);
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
  DrawField(out, 8, 10, player.gamesPlayed, 7);
  DrawField(out, 9, 10, player.gamesWon, 7);
  out.Check();
  ShowScore(out, game, player);

  DrawTitleAndHelp(out);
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
  static const std::string kMove =
      Sgr(kReset, kBright, kYellow) + At(12, 20) + "Move " + Sgr(kWhite);
  static const std::string kTo =
      Sgr(kYellow) + At(13, 20) + "To: " + Sgr(kWhite);
  out.Both(kMove + source);
  out.Both(kTo);
}

void EraseMovePrompt(Frame& out) {
  static const std::string kFirst = Sgr(kReset) + At(12, 20) + "      ";
  static const std::string kSecond = At(13, 20) + "     ";
  out.Both(kFirst);
  out.Both(kSecond);
}

void DrawWin(Frame& out) {
  for (const char* card : {"AS", "AH"}) {
    const int row = card[1] == 'S' ? 12 : 19;
    for (int column : {30, 40, 50, 60}) {
      out.Both(At(row, column));
      DrawCard(out, card, 0);
    }
  }
  static const std::string kMessage =
      Sgr(kReset, kBright, kMagenta) + At(16, 43) + "YOU WIN!!!";
  out.Both(kMessage);
}

}  // namespace quentar
