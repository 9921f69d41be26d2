// The serial-port component: the door's eight operations on the caller's
// line, over a LineDevice (the board's standard input and output, a serial
// device, or nothing for a local visit). Received bytes are taken from the
// device into a bounded buffer whenever the door looks; bytes beyond it are
// dropped, as a UART overrun would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/door.h"

namespace quentar {

inline constexpr int16_t kFossilSignature = 0x1954;  // 6484
inline constexpr size_t kReceiveBufferSize = 4096;

// port: 0 = no port, 1-4 = COM1-COM4, larger = a UART's base address.
// fossilStatus: in, the interrupt line; out in FOSSIL mode, 6484 when the
// driver (standard input and output) is there. flowControl: 1 XON/XOFF,
// 2 RTS/CTS. useFossil: 1 the driver, 0 a device opened directly, named by
// devicePath when it is not empty, else found from the port number.
void OpenPort(Door& door, int port, int16_t& fossilStatus, int dataBits,
              int parity, int stopBits, int32_t speed, int flowControl,
              int useFossil, const std::string& devicePath = "");
void ClosePort(Door& door);
void PurgeInput(Door& door);
bool CharWaiting(Door& door);
int ReadChar(Door& door);
void SetCarrierWatch(Door& door, int mode);
bool CarrierLost(Door& door);
void Transmit(Door& door, std::string_view text);

// The serial device of a COM port number (1-4) or UART base address:
// /dev/ttyS0-3, or the ttyS device whose I/O port the kernel lists as the
// address. Empty when there is none.
std::string SerialDevicePath(int port);

}  // namespace quentar
