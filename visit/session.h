// The visit from start-up to its end: the start-up order, the questions
// between games and the ANSI refusal.
//
// Start-up runs in a fixed order, each step relying on the ones before:
// the session clock, the local console, the configuration, the random seed
// (once per run, from the clock), the dropfile or, with "/L", the local
// name, check-in, the 3600-second cap on the time left, the two channels,
// the ANSI refusal, the title screen with the first draw mode, the daily
// plays, the first deal and board, then the command loop. Until the
// channels are open every message goes to the local console only.
//
// Nothing here ends the program: every end is thrown as a VisitEnd and run
// by the top of the visit (visit/end.h).
#pragma once

#include "session/door.h"

namespace quentar {

// Runs one visit from start-up through the games; leaves only by a
// VisitEnd. door.io and door.visit.commandTail are set by the caller.
[[noreturn]] void RunSession(Door& door);
// Who is calling: with "/L" on the command line the local name prompt
// (records/checkin.h), even when a dropfile is there; else ReadDropfile.
void IdentifyCaller(Door& door);
// The 3600-second cap: a secondsLeft greater than 3600 as a number becomes
// the text "3600"; 3600 or less stays as it is, text and all.
void CapTimeLeft(Door& door);
// Returns unless ansiFlag is exactly "0". Then: "This game requires ANSI!"
// with CR LF as a notice for the sysop, the same text without a line end to
// the caller, and the visit ends (kRefused); nothing is saved.
void RequireAnsi(Door& door);
// Between games. When playsToday equals playsPerDay (read as a number; an
// equality test, unlike the start-up test) the out-of-plays screen ends the
// visit. Otherwise asks "Play another game (Y/N)?" at row 17, column 35
// over the board and waits for Y, N, y or n (other keys are ignored): Y or
// y asks the draw mode and returns, the caller then deals and redraws; N or
// n ends the visit (kDeclined), which saves the player.
void AskPlayAgain(Door& door);
// "Do you wish to play 3 card draw or 1 card draw? (3/1)" at row 18,
// column 25; only 1 and 3 are taken. Sets drawCount for the next deal.
void AskDrawMode(Door& door);

}  // namespace quentar
