/*
 * Changes the settings without draining output first; on failure errno keeps the reason.
 */
#include "platform/posix/terminal_mode.h"

#include <cerrno>

namespace quentar {

bool SetTerminalMode(int fd, const termios& mode) {
  while (tcsetattr(fd, TCSANOW, &mode) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace quentar
