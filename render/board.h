// The board on the 80 x 25 screen: the pile slots, the full redraw and the
// three small number displays that the game refreshes on its own. Nothing is
// kept between calls: every drawing reads the GameState and the player's
// totals of the moment. Everything is sent to both sides with Show, except
// the screen clear at the start of DrawBoard.
//
// Screen map (rows, columns):
//   row 1        column labels "0" (13) and "1"-"7" (34, 41, ... 76)
//   rows 2-5     foundations A-D at columns 2, 8, 14, 20
//   rows 2 on    tableau columns 1-7 at columns 32, 39, ... 74; each card
//                one row below the card it covers
//   rows 7-10    GAMES box (played row 8, won row 9, values in 10-16)
//   rows 11-14   SCORE box (this game row 12 in 14-16, total row 13 in 10-16)
//   row 15       waste label "8" at column 17
//   rows 16-19   stock at column 7, waste at column 15
//   row 17       stock count ending in column 6, waste count from column 20
//   row 21       title and version from column 8
//   rows 22-24   key help
// The caller's row 25 is never written.
#pragma once

#include <string>

#include "session/door.h"

namespace quentar {

// The cursor sequence of a pile slot's top-left cell: "A"-"D" the
// foundations, "1"-"7" the tableau columns (row 2 + rowOffset), "8" the
// waste, "9" the stock. rowOffset is used only for the tableau columns.
// Empty for any other character.
std::string PileCursor(char pileId, int rowOffset);
// Sends PileCursor to both sides; a character that is no PileId sends
// nothing and leaves the cursor where it is. No session check.
void GotoPile(Door& door, char pileId, int rowOffset);

// Clears the screen (ClearLocalText locally, "\e[2J" to the caller only) and
// draws the whole board in a fixed order: labels, foundations, columns,
// stock, waste, the two boxes, the counts, the totals, the title and the key
// help. Runs CheckSession(true) after every element, so the visit may end in
// the middle of a drawing. The cursor stays at the end of the key help.
void DrawBoard(Door& door);

// The stock's card count in bright red between bright blue parentheses on
// row 17, the closing one in column 6 (one blank more before a one-digit
// count). Then CheckSession(true).
void ShowStockCount(Door& door);
// The waste's card count in parentheses from row 17, column 20, with one
// trailing blank that wipes the old parenthesis when the count loses a
// digit. Then CheckSession(true).
void ShowWasteCount(Door& door);
// The game score (green, right-aligned in row 12, columns 14-16) and the
// total score (row 13, columns 10-16). Then CheckSession(true).
void ShowScore(Door& door);

// The decimal text of value after max(0, width - length) blanks: right-
// aligned in its field, and shown whole (never cut, never a crash) when it
// has more characters than the field.
std::string RightAligned(long value, int width);

}  // namespace quentar
