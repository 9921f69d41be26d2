// The terminal channel: the door's only way to the sysop's console and to the
// caller. Every screen is written twice, local console first, then the same
// bytes to the caller. Key waits run the session check, which watches the
// carrier, the time limit and midnight and keeps the status line's minutes.
#pragma once

#include <string>
#include <string_view>

#include "session/door.h"

namespace quentar {

// Writes text to the local console, then the same bytes to the caller.
void Show(Door& door, std::string_view text);
// Writes text to the local console only.
void ShowLocal(Door& door, std::string_view text);
// A start-up refusal or error line for the sysop: the console, or standard
// error when there is no console.
void ShowNotice(Door& door, std::string_view text);
// Clears rows 1 to 24 of the local console and homes its cursor; row 25
// keeps the status line. The caller's screen is not touched.
void ClearLocalText(Door& door);

// Waits for one key from either side that occurs in validKeys (any key when
// empty) and returns it: one byte from the caller, one or two from the local
// keyboard. Purges the caller's type-ahead first and after every rejected
// key. May end the visit (carrier, time, inactivity).
std::string GetKey(Door& door, std::string_view validKeys);
// Waits for any key; a caller's key stays in the receive buffer.
void WaitAnyKey(Door& door);
// Carrier, midnight, time limit (when enforcing) and the minutes on the
// status line. May end the visit.
void CheckSession(Door& door, bool enforceTimeLimit);
// Returns after `seconds`, running CheckSession(false) all the while.
void Delay(Door& door, double seconds);

// The inactivity warning of a key wait; ends the visit when no key comes.
void WarnInactivity(Door& door);
// The out-of-time message, a 3-second pause, then the save and goodbye.
[[noreturn]] void ShowOutOfTime(Door& door);

// The session clock: seconds since midnight, measured as sessionStart plus
// the monotonic time elapsed since start-up, wrapped at 86400.
double ClockReading(const Door& door);
// Minutes left, as the session check computes them.
float MinutesLeft(const Door& door);
// The caller has gone: carrier lost, a hang-up signal, or the local keyboard
// at end of file.
bool CallerGone(Door& door);

// The minutes field of the status line, "##.##".
std::string MinutesField(float minutes);

}  // namespace quentar
