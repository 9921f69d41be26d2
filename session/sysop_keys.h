// The sysop's keys at the console. Only keys that a caller cannot send
// count: special keys and Alt combinations of the local keyboard, as the
// console's key decoder reports them (byte 0 and a PC scan code). Every
// other local key keeps acting as a caller's key. The key waits
// (session/terminal.h) hand these keys here wherever the door waits for a
// key, once the channels are open:
//   Alt-C  chat: a chat screen on both sides, what either side types shows
//          on both as it is typed (Backspace and Enter too); Esc at the
//          console ends it, and the screen that was there is drawn again
//          as it was sent. The time spent chatting is given back to the
//          caller; inactivity does not run while chatting.
//   Alt-H  end the visit now, as a carrier loss does (VisitEnd kCallerGone,
//          sysopHungUp set): the player is saved and the door ends as after
//          a hang-up; a serial line the door opened itself has DTR dropped
//          as it is closed. A caller on the board's line or socket is back
//          on the board.
//   Up     five minutes more for the caller, never above the 60 minutes a
//          visit may have left;
//   Down   five minutes less, never below six minutes left (a visit ends
//          under five: Alt-H is the key that ends one); the status line
//          shows the new figure at once.
//   F1     the status line shows these keys for five seconds instead of
//          the caller's line.
#pragma once

#include <string_view>

#include "session/door.h"

namespace quentar {

inline constexpr double kStatusHelpSeconds = 5;
inline constexpr double kSysopMinutesStep = 5;

// True for Alt-C, Alt-H, Up, Down and F1.
bool IsSysopKey(std::string_view key);
// Acts on a sysop key (nothing before the channels are open). May end the
// visit (Alt-H, or the caller gone during a chat).
void ActOnSysopKey(Door& door, std::string_view key);

}  // namespace quentar
