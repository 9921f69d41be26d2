// The screens of a visit's end: the out-of-plays screen and the goodbye
// (visit/goodbye.h sends them and waits for the keys).
#pragma once

#include <string>
#include <vector>

#include "session/facts.h"
#include "session/frame.h"

namespace quentar {

// The out-of-plays screen up to its key: the local text area cleared, then
// on row 10 from column 14 in bright magenta "You are out of plays for
// today(" + configuration line 6 as read + ")!  Call back tomorrow!" (the
// caller's copy after "\e[2J"), "Press <ANY KEY> to continue..." on row 12
// (with a line end on the local copy only).
void DrawOutOfPlays(Frame& out, const Config& config);

// The pieces of the goodbye:
//   DrawHighScoreOffer  "Would you like to see the High Scores (Y/N)?" at
//                       row 18, column 25;
//   ClearForGoodbye     "\e[0m" and the local text area cleared; the caller
//                       gets "\e[0m\e[2J";
//   DrawBulletinShown   the ANSI bulletin's lines as read, each with CR LF,
//                       then "Press <ANY KEY> to continue..." in red after 25
//                       blanks;
//   DrawThankYou        "Thank you for playing QUENTAR!" at row 5, column
//                       25, "Now returning you to " + the board's name + "!"
//                       at row 7 from GoodbyeColumn.
void DrawHighScoreOffer(Frame& out);
void ClearForGoodbye(Frame& out);
void DrawBulletinShown(Frame& out, const std::vector<std::string>& lines);
void DrawThankYou(Frame& out, const Config& config);
// The column of the "Now returning you to" line: 29 minus half (rounded
// down) the length of the board's name without leading and trailing
// blanks; a name of 58 characters or more starts at column 1.
int GoodbyeColumn(const std::string& bbsName);

}  // namespace quentar
