// The kernel's list of serial ports: which ttyS device sits at a UART's I/O
// address, as /sys/class/tty/ttyS*/port says. Only the file system's
// SerialDeviceAt reads it, so no layer above the platform touches /sys.
#pragma once

#include <string>

namespace quentar {

inline constexpr const char* kSysTtyDir = "/sys/class/tty";

// "/dev/ttySn" for the lowest-numbered ttyS listed in sysTtyDir whose port
// is `address`; empty when none is (or the listing cannot be read).
std::string TtyAtIoAddress(int address, const std::string& sysTtyDir);

}  // namespace quentar
