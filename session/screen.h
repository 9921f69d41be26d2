// The one writer of the screens: a frame, or a piece of one, sent to the
// caller and to the sysop's console, and the session check that a frame's
// steps run between its pieces (a carrier lost, the time used up, the
// minutes on the status line). The waits for keys (session/terminal.h) and
// the sysop's keys (session/sysop_keys.h) both write through it.
#pragma once

#include <string_view>

#include "session/door.h"
#include "session/frame.h"

namespace quentar {

// Writes text to the caller (Transmit; nothing in a local visit or before
// the port is open), then the same bytes to the local console. No line end
// is added.
void Show(Door& door, std::string_view text);
// Sends a frame built by the drawing code, step by step in order: each
// piece to its side(s), and CheckSession where the frame marks it, so the
// visit may end in the middle of a frame.
void Paint(Door& door, const Frame& frame);
// Writes text to the local console only.
void ShowLocal(Door& door, std::string_view text);
// A start-up refusal or error line for the sysop: the console, or standard
// error when there is no console.
void ShowNotice(Door& door, std::string_view text);
// The same on the console and on standard error both.
void ShowNoticeEverywhere(Door& door, std::string_view text);
// A refusal: its own text, then `detail` (what was looked for and the
// system's reason, whole lines), as one notice: as ShowNoticeEverywhere
// shows it when there is a detail (each line reaches the screen and
// standard error alike), else as ShowNotice; the visit log gets both.
void ShowRefusal(Door& door, std::string_view text, std::string_view detail);
// Clears rows 1 to 24 of the local console to light grey on black and homes
// its cursor; row 25 keeps the status line. The caller's screen is not
// touched: a caller's clear is "\e[2J" sent by whoever clears.
void ClearLocalText(Door& door);

// The caller has gone: carrier lost, a hang-up signal, the local keyboard
// at end of file, or the sysop's Alt-H. All end the visit as a lost carrier
// does.
bool CallerGone(Door& door);

// The session check, cheap enough to run after every drawn element:
//   1. the caller gone: the visit ends (kCallerGone);
//   2. midnight: a reading below sessionStart moves sessionStart back 86400;
//   3. with enforceTimeLimit, fewer than 5.00 minutes left: the visit ends
//      (kTimeUp; exactly 5.00 goes on) - except while endedForTime is set:
//      the out-of-time end is already under way and its own goodbye waits
//      must not start it again;
//   4. once the console channel is open, the minutes field (row 25, columns
//      70-74) is rewritten on the local console when the minutes have
//      fallen by 0.01 or more since last drawn (always the first time). The
//      caller never gets status bytes.
void CheckSession(Door& door, bool enforceTimeLimit);

// The minutes left, drawn on the status line now.
void DrawMinutes(Door& door);
// The key help of F1 on the status line, once its five seconds are up: the
// caller's line and minutes come back. Run at every session check.
void RestoreStatusLineWhenDue(Door& door);
// True while F1's help is on the status line (the minutes are not drawn).
bool StatusHelpShown(const VisitClock& clock);

}  // namespace quentar
