// The questions a visit asks outside the board's commands: the questions
// between games, asked over the board (visit/questions.h), and the local
// name prompt's confirmation (visit/local_name.h).
#pragma once

#include <string>

#include "session/frame.h"

namespace quentar {

// For a name the user file does not hold, on the local console only: an
// empty line, the name (with the bytes a terminal acts on shown as '?') and
// " does not appear in the user file!", then "Use this name? (Y/N)", each
// with a line end.
void DrawUnknownName(Frame& out, const std::string& name);

// "Play another game (Y/N)?" at row 17, column 35, on both sides.
void DrawPlayAgainQuestion(Frame& out);
// "Do you wish to play 3 card draw or 1 card draw? (3/1)" at row 18, column
// 25, on both sides.
void DrawDrawModeQuestion(Frame& out);

}  // namespace quentar
