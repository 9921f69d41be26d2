// The screens of a visit's end: the out-of-plays screen and the goodbye
// (visit/goodbye.h sends them and waits for the keys).
#pragma once

#include <string>

#include "session/door.h"
#include "session/frame.h"

namespace quentar {

// The out-of-plays screen up to its key: the local text area cleared, then
// on row 10 from column 14 in bright magenta "You are out of plays for
// today(" + configuration line 6 as read + ")!  Call back tomorrow!" (the
// caller's copy after "\e[2J"), "Press <ANY KEY> to continue..." on row 12
// (with a line end on the local copy only).
void DrawOutOfPlays(Frame& out, const Config& config);

}  // namespace quentar
