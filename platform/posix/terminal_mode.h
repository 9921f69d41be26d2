// A terminal's settings put in place: the one way the console and the
// caller's line change a terminal's modes (and give them back).
#pragma once

#include <termios.h>

namespace quentar {

// tcsetattr(TCSANOW), tried again when a signal interrupts it. False when
// the terminal refuses the settings.
bool SetTerminalMode(int fd, const termios& mode);

}  // namespace quentar
