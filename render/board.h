// The board on the 80 x 25 screen: the pile slots, the full redraw and the
// three small number displays that the game refreshes on its own, and the
// repaints of a draw, a move and a win. Nothing is kept between calls: every
// drawing reads the GameState and the player's totals of the moment and
// appends its bytes to a Frame (session/frame.h), which the visit sends.
// Everything goes to both sides, except the screen clear at the start of
// DrawBoard.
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

#include "game/game_state.h"
#include "game/player.h"
#include "session/frame.h"

namespace quentar {

// The cursor sequence of a pile slot's top-left cell: "A"-"D" the
// foundations, "1"-"7" the tableau columns (row 2 + rowOffset), "8" the
// waste, "9" the stock. rowOffset is used only for the tableau columns.
// Empty for any other character.
std::string PileCursor(char pileId, int rowOffset);
// PileCursor to both sides; a character that is no PileId sends nothing and
// leaves the cursor where it is. No session check.
void GotoPile(Frame& out, char pileId, int rowOffset);

// Clears the screen (the local text area locally, "\e[2J" to the caller
// only) and draws the whole board in a fixed order: labels, foundations,
// columns, stock, waste, the two boxes, the counts, the totals, the title
// and the key help, with a session check (enforcing) after every element,
// so the visit may end in the middle of a drawing. The cursor stays at the
// end of the key help.
void DrawBoard(Frame& out, const GameState& game, const UserRecord& player);

// The stock's card count in bright red between bright blue parentheses on
// row 17, the closing one in column 6 (one blank more before a one-digit
// count). Then a session check.
void ShowStockCount(Frame& out, const GameState& game);
// The waste's card count in parentheses from row 17, column 20, with one
// trailing blank that wipes the old parenthesis when the count loses a
// digit. Then a session check.
void ShowWasteCount(Frame& out, const GameState& game);
// The game score (green, right-aligned in row 12, columns 14-16) and the
// total score (row 13, columns 10-16). Then a session check.
void ShowScore(Frame& out, const GameState& game, const UserRecord& player);

// The repaint after a draw (game/draw.h): a waste turned over shows the
// back at the stock and the empty picture at the waste; then the waste's
// top card (nothing drawn for an empty waste), the empty picture at a
// stock that has run out, the waste count and the stock count. A draw that
// changed nothing repaints nothing.
void DrawStockRepaint(Frame& out, const GameState& game, bool turnedOver);
// The top card of a pile (1 to 7 a column, 8 the waste) where it stands,
// with `blankRows` rows wiped below it (the rows of cards that just left);
// the empty picture at the pile's top when nothing is left.
void DrawPileTop(Frame& out, const GameState& game, int pile, int blankRows);

// The move command's prompts: "Move" with the source on row 12 and "To:" on
// row 13, from column 20; and the bytes that erase both.
void DrawMovePrompt(Frame& out, char source);
void EraseMovePrompt(Frame& out);
// The win over the board: four aces of spades on row 12 and four aces of
// hearts on row 19, at columns 30, 40, 50 and 60, then "YOU WIN!!!" on row
// 16 from column 43 in bright magenta.
void DrawWin(Frame& out);

// The decimal text of value after max(0, width - length) blanks: right-
// aligned in its field, and shown whole (never cut, never a crash) when it
// has more characters than the field.
std::string RightAligned(long value, int width);

}  // namespace quentar
