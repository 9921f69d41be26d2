// The visit from start-up to its end: the start-up order, the questions
// between games and the ANSI refusal.
//
// Start-up runs in a fixed order, each step relying on the ones before:
// the session clock, the local console, the configuration, the random seed
// (once per run, from the clock), the dropfile or, with "/L", the local
// name, check-in, the 3600-second cap on the time left, the two channels,
// the ANSI refusal, the set-up looks (ReportSetUpProblems: the sysop is told,
// the caller sees nothing of them), the title screen with the first draw
// mode, the daily plays, the first deal and board, then the command loop.
// Until the channels are open every message goes to the local console only.
//
// Nothing here ends the program: every end is thrown as a VisitEnd and run
// by the top of the visit (visit/end.h). The questions between games are in
// visit/questions.h.
#pragma once

#include <string>

#include "session/door.h"

namespace quentar {

// Runs one visit from start-up through the games; leaves only by a
// VisitEnd. door.io and door.visit.start.commandTail are set by the caller.
[[noreturn]] void RunSession(Door& door);
// Who is calling: with "/L" on the command line the local name prompt
// (visit/local_name.h), even when a dropfile is there; else ReadDropfile.
// For a remote caller on the board's driver (or a dropfile that is missing
// or of no known type, when the board's driver is configured) the console
// is asked to stand aside first when it is the caller's own terminal, so
// that a refusal goes to standard error, where the board's log keeps it,
// instead of to the caller. Then a missing or unknown dropfile is refused
// (DropfileRefusal, status 1).
// A DOOR32.SYS's handle is looked at first (LookAtHandOver,
// session/serial/setup.h). A local visit with no terminal for the console
// is refused at once (RequireLocalTerminal).
void IdentifyCaller(Door& door);
// Refuses a local visit (kRefused, status 1) when the console has no
// terminal: "A local visit (" + why + ") needs the sysop's terminal, and
// the door has none (no controlling terminal). ..." on standard error.
void RequireLocalTerminal(Door& door, const std::string& why);
// The 3600-second cap: a secondsLeft greater than 3600 as a number becomes
// the text "3600"; 3600 or less stays as it is, text and all.
void CapTimeLeft(SessionInfo& session);
// Returns unless ansiFlag is exactly "0". Then: "This game requires ANSI!"
// with CR LF as a notice for the sysop, the same text without a line end to
// the caller, and the visit ends (kRefused); nothing is saved.
void RequireAnsi(Door& door);
// The set-up looks of a visit (records/set_up.h CheckWhatAVisitNeeds)
// reported: each problem as one line on the console, "Set-up: " + the
// problem and its fix (nothing reaches the caller, nor standard error), and
// one in QUENTAR.LOG (records/visit_log.h SetUpLogLine).
void ReportSetUpProblems(Door& door);

}  // namespace quentar
