// The top of the visit and its one way out.
//
// Every end of a visit is thrown as a VisitEnd (session/visit_end.h) from
// wherever it is found and caught only here, where what an end runs runs:
//   kDeclined, kOutOfPlays, kCallerGone, kInactivity: SavePlayer,
//     WriteBulletins, FinishSession (the offer and the goodbye), the
//     console given back: status 0;
//   kTimeUp: first ShowOutOfTime, then as above;
//   kRefused: the line and the console closed: status 1 (the refusal's
//     message was shown where it was found);
//   kError: FatalError (the "UNEXPECTED ERROR" line and QUENTAR.ERR):
//     status 2.
// An end found while an end runs (the caller hangs up at the high-score
// offer, an error in the save) replaces it and is run from its beginning:
// the save runs again with the same values, the bulletins are written again,
// and the goodbye then skips the offer. Each such end leaves a mark (the
// caller gone, endedForInactivity, endedForTime) that keeps the next one
// from waiting, so this ends. Last, the visit log gets its line
// (records/visit_log.h): what ended the visit, the first end unless an
// error came on the way.
#pragma once

#include <string>

#include "session/door.h"

namespace quentar {

// Runs one visit (RunSession) and its end; returns the exit status. Any
// other exception is an unexpected error: "UNEXPECTED ERROR" and its text
// for the sysop, the line and the console given back, and the text as the
// error log: status 2.
[[nodiscard]] int RunVisit(Door& door);

// Runs what `end` runs, and any end found on the way; returns the exit
// status.
[[nodiscard]] int EndVisit(Door& door, const VisitEnd& end);

// Closes the caller's line and gives the console back; returns `status`.
// The last step of every end.
int EndProgram(Door& door, int status);

}  // namespace quentar
