// The card pictures. Every card on the board, face up or down, and every
// empty pile is a picture of 5 columns by 4 rows of coloured CP437
// characters, written in one piece at the cursor.
//
// A picture is one SGR colour sequence and its four rows of five cells, with
// "\e[1B\e[5D" (down one row, back five columns) between the rows. After it
// the cursor stands just right of its bottom row and its colour is still set.
//
//   faces  black on white (clubs, spades) or red on white (diamonds,
//          hearts): rank and suit top left, the suit in the middle of rows
//          2 and 3, the rank bottom right; the ten is labelled "10".
//   "BK"   the card back: blue diamonds on cyan (face-down cards, a stock
//          that still holds cards).
//   "NA"   an empty foundation: dark grey shade with an "A" in two corners.
//   "NK"   an empty slot: dark grey shade (empty column, stock or waste).
#pragma once

#include <string>
#include <string_view>

#include "session/frame.h"

namespace quentar {

// The picture of a code: a card code such as "QD" or "TS" (rank, then suit
// letter, upper case), or "BK", "NA", "NK". The comparison is exact and
// case-sensitive; any other code (the empty one too) gives the empty string.
const std::string& CardPicture(std::string_view code);

// The blank row that wipes a row below a picture: resets the colour, moves
// one row down and five columns back and writes five blanks.
inline constexpr const char* kBlankRow = "\x1b[0m\x1b[1B\x1b[5D     ";

// The picture of `code` at the cursor for both sides (nothing for an
// unknown code), then `blankRows` blank rows below it, in its five columns
// (the rows of cards that just left a tableau column). Ends with a session
// check (enforcing), where the visit may end.
void DrawCard(Frame& out, std::string_view code, int blankRows);

}  // namespace quentar
