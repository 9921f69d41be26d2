// The terminal channel: the door's only way to the sysop's console and to the
// caller. Every screen is written twice, to the caller first, then the same
// bytes to the local console. Key waits run the session check, which watches
// the carrier, the time limit and midnight and keeps the status line's minutes.
//
// Time: the session clock (ClockReading) is seconds since midnight, taken
// as the wall clock at start-up plus the monotonic time elapsed since, so a
// change of the system time neither ends a visit nor gives time. Every
// interval here (180 s of inactivity, the 10 s grace, Delay) is measured on
// the monotonic clock.
//
// Waiting: the waits never spin. A pass that found nothing sleeps in
// Events::WaitForInput until input may have come or the next deadline is
// due, never longer than a quarter of a second.
//
// Ends of the visit found here, each thrown as a VisitEnd
// (session/visit_end.h) for the top of the visit to run:
//   - kCallerGone (carrier lost, a hang-up signal, the sysop's keyboard at
//     end of file): at every session check, without a message;
//   - kTimeUp: at an enforcing check with fewer than 5.00 minutes left (the
//     top then shows ShowOutOfTime);
//   - kInactivity: no key for more than 180 s, then none for more than 10 s
//     after the warning; endedForInactivity is set first.
#pragma once

#include <string>
#include <string_view>

#include "session/door.h"
#include "session/frame.h"
#include "session/screen.h"
#include "session/visit_clock.h"

namespace quentar {

// Waits for one key from either side that occurs in validKeys
// (case-sensitive; any key when empty) and returns it: one byte from the
// caller, one or two from the local keyboard (0 and a scan code for a
// special key, which no non-empty validKeys accepts). Nothing is echoed.
// The caller's type-ahead is purged first and after every rejected key; a
// rejected key is ignored silently and does not count as activity. When
// both sides have a key the local one is taken. Each pass: the inactivity
// watch, the local keyboard, CheckSession(true), the caller's buffer.
std::string GetKey(Door& door, std::string_view validKeys);
// Waits for any key from either side, as GetKey does. A local key is
// dropped; a caller's key stays in the receive buffer until the purge that
// begins the next wait.
void WaitAnyKey(Door& door);
// Returns once more than `seconds` have passed, running CheckSession(false)
// all the while (so a carrier loss still ends the visit).
void Delay(Door& door, double seconds);

// The inactivity warning of a key wait: "INACTIVITY WARNING - PRESS A KEY
// NOW!" blinking at row 24, column 35 on both sides. A local key answers it
// and is dropped; a caller's key answers it and stays buffered for the
// calling wait. The warning is then blanked (37 blanks) and the wait goes
// on. No key for more than 10 s: endedForInactivity is set and the visit
// ends (kInactivity; the goodbye then skips the high-score offer).
void WarnInactivity(Door& door);
// The screen of the out-of-time end, run by the top of the visit before the
// save: the local text area cleared, "You are out of Time!" on both sides
// (after "\e[2J" for the caller), then a 3-second Delay (in which the caller
// may still go). Sets endedForTime before anything else, so that the
// enforcing checks of the goodbye's key waits do not end the visit for the
// time again, and the goodbye skips the high-score offer of such a visit.
void ShowOutOfTime(Door& door);

}  // namespace quentar
