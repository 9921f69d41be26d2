// The visit from start to end: the start-up order, the questions between
// games, the ANSI refusal and the end of the program.
//
// Start-up runs in a fixed order, each step relying on the ones before:
// the session clock, the local console, the configuration, the random seed
// (once per run, from the clock), the dropfile or the local name, check-in,
// the 3600-second cap on the time left, the two channels, the ANSI refusal,
// the title screen with the first draw mode, the daily plays, the first
// deal and board, then the command loop, which never returns. Until the
// channels are open every message goes to the local console only.
//
// Exit statuses: kExitGoodbye when the visit ended through the goodbye
// (whatever the cause), kExitRefused for a start-up refusal, kExitError
// after an unexpected error.
#pragma once

#include <string>

#include "session/door.h"

namespace quentar {

// Runs one visit; never returns (the program ends inside an end path).
// door.io and door.visit.commandTail are set by the caller.
[[noreturn]] void RunSession(Door& door);
// The 3600-second cap: a secondsLeft greater than 3600 as a number becomes
// the text "3600"; 3600 or less stays as it is, text and all.
void CapTimeLeft(Door& door);
// Returns unless ansiFlag is exactly "0". Then: "This game requires ANSI!"
// with CR LF as a notice for the sysop, the same text without a line end to
// the caller, and the program ends with kExitRefused; nothing is saved.
void RequireAnsi(Door& door);
// Between games. When playsToday equals playsPerDay (read as a number; an
// equality test, unlike the start-up test) the out-of-plays screen ends the
// visit. Otherwise asks "Play another game (Y/N)?" at row 17, column 35
// over the board and waits for Y, N, y or n (other keys are ignored): Y or
// y asks the draw mode and returns, the caller then deals and redraws; N or
// n saves the player and ends the visit.
void AskPlayAgain(Door& door);
// "Do you wish to play 3 card draw or 1 card draw? (3/1)" at row 18,
// column 25; only 1 and 3 are taken. Sets drawCount for the next deal.
void AskDrawMode(Door& door);

// Closes the caller's line and the console and ends the program with
// `status` (throws ProgramEnd). Every end path of the door finishes here.
[[noreturn]] void EndProgram(Door& door, int status);

}  // namespace quentar
