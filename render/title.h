// The two screens outside the board: the title screen that opens every
// visit with the first draw-mode question, and the instructions viewer that
// shows PLAYER.DOC page by page.
#pragma once

#include <string>

#include "session/facts.h"
#include "session/frame.h"

namespace quentar {

// File lines per page of the instructions viewer.
inline constexpr int kPageLines = 23;

// The title screen up to its question: both screens cleared, the local
// status line written, the framed title box (rows 2-12, columns 20-61) with
// the door's name, version and credits, and "Do you wish to play 3 card draw
// or 1 card draw? (3/1)". Its session checks do not enforce the time limit
// (the key wait that follows does); carrier loss ends the visit.
void DrawTitleScreen(Frame& out, const SessionInfo& session);

// The pieces of the instructions viewer, which shows PLAYER.DOC 23 file
// lines a page (visit/screens.h runs it):
//   ClearForInstructions  both screens cleared in light grey;
//   DrawInstructionLine   one file line and CR LF;
//   DrawPagePrompt        "Q>Quit  Any other key to continue..." after a
//                         full page (and CR LF for the caller only: on the
//                         console's 24-row text area it would scroll);
//   ClearForNextPage      both screens cleared before the next page;
//   DrawInstructionsEnd   "Press <ANY KEY> to continue..." after the last.
void ClearForInstructions(Frame& out);
void DrawInstructionLine(Frame& out, const std::string& line);
void DrawPagePrompt(Frame& out);
void ClearForNextPage(Frame& out);
void DrawInstructionsEnd(Frame& out);

}  // namespace quentar
