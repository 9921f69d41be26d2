// The visit's clock and the sysop's status line: how much time the caller
// has used and has left, whether the caller is still there, and the text of
// row 25 of the console. Reading only: nothing here writes a screen.
#pragma once

#include <string>

#include "platform/platform.h"
#include "session/facts.h"

namespace quentar {

// The visit's clock: the readings taken at start-up
// that the session clock counts from, and what the status line shows of it.
struct VisitClock {
  double sessionStart = 0;     // seconds since midnight at start-up; moved
                               // back by 86400 at each midnight
  double wallAtStart = 0;      // seconds since midnight at start-up, fixed
  double monotonicStart = 0;   // monotonic reading taken at start-up
  float shownMinutes = 0;      // minutes last drawn on the status line
  double statusHelpUntil = 0;  // F1's key help is on the status line until
                               // this monotonic time (0: not shown)
};

// Columns of the status line: the minutes field and its label.
inline constexpr int kMinutesColumn = 70;

// The visit's clock started now: the wall clock's seconds since midnight
// (as sessionStart and wallAtStart) and the monotonic reading.
VisitClock StartVisitClock(Clock& clock);
// "MM-DD-YYYY HH:MM:SS" from one reading of the wall clock: the stamp of a
// log line.
std::string LogStamp(Clock& clock);
// The session clock: seconds since midnight, measured as the wall clock at
// start-up plus the monotonic time elapsed since, wrapped at 86400.
double ClockReading(Clock& clock, const VisitClock& times);
// Seconds of the session clock since sessionStart; a reading past midnight
// that no check has seen yet counts as that reading plus 86400.
double SecondsUsed(Clock& clock, const VisitClock& times);
// Minutes left as a 32-bit float: (the session's secondsLeft read as a
// number - seconds since sessionStart) / 60; a reading past midnight that no
// check has seen yet counts as that reading plus 86400.
float MinutesLeft(Clock& clock, const VisitClock& times,
                  const SessionInfo& session);

// The minutes field of the status line, "##.##": rounded to two decimals,
// right-aligned in five characters (" 5.00", "59.98").
std::string MinutesField(float minutes);

// The text of the local status line, exactly 80 cells: the caller's name,
// "  (", the connection text, ")", blanks, and "min." in columns 76-79. A
// name and connection text too long for it are cut after column 75, so the
// line never passes column 80 and "min." always shows. Columns 70-74 are
// the minutes field that CheckSession writes.
std::string StatusLineText(const SessionInfo& session);

}  // namespace quentar
