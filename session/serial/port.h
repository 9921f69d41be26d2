// The serial-port component: the door's eight operations on the caller's
// line, over a LineDevice (the board's standard input and output, a serial
// device, or nothing for a local visit).
//
// Each operation works on a CallerLine (the port's state, the line device
// and the clock); besides it, Transmit keeps the caller's screen record and
// OpenPort asks the set-up's probes for a port number's device.
//
// Received bytes are taken from the device into port.received, at most
// kReceiveBufferSize of them, whenever PurgeInput, CharWaiting, ReadChar or
// CarrierLost runs; bytes beyond the bound are dropped, as a UART overrun
// would. A read that reports the line gone, or a write that fails, marks the
// port hung up for the rest of the visit. No operation reports an error to
// the door: a gone line shows only as a lost carrier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "session/door.h"

namespace quentar {

inline constexpr int16_t kFossilSignature = 0x1954;  // 6484
inline constexpr size_t kReceiveBufferSize = 4096;

// What the port's operations work on: the port's state, the caller's line
// (none: every operation does nothing) and the clock that times the telnet
// negotiation (none: time 0).
struct CallerLine {
  PortState& port;
  LineDevice* device;
  Clock* clock;
};

// The caller's line of a visit.
inline CallerLine LineOf(Door& door) {
  return {door.port, door.io.line, door.io.clock};
}

// Opens the caller's line (closing one still open first) and switches the
// carrier watch on (mode 2). The line settings stay as the board left them;
// dataBits, parity, stopBits and speed are not used.
// port: 0 = no port: nothing is opened and every operation below does
// nothing. 1-4 = COM1-COM4, larger = a UART's base address.
// fossilStatus: in, the interrupt line (not used: the kernel's driver owns
// it); out in FOSSIL mode, 6484 when the driver (standard input and output)
// is there, else 0. A FOSSIL port of 0 opens nothing and reports 0.
// flowControl: 1 XON/XOFF, 2 RTS/CTS.
// useFossil: 1 the driver, 0 a device opened directly, named by devicePath
// when it is not empty, else found from the port number (asked of `files`,
// SerialDevicePath). A device that cannot be opened leaves the port open
// without carrier and says why in port.openFailure (OpenChannels refuses
// the visit then).
void OpenPort(CallerLine line, Probes* probes, int port, int16_t& fossilStatus,
              int dataBits, int parity, int stopBits, int32_t speed,
              int flowControl, int useFossil,
              const std::string& devicePath = "");
// The caller's line handed over by the board as the inherited descriptor
// `fd` (a DOOR32.SYS): a connected socket when `socket`, else a serial line.
// Switches the carrier watch on (mode 2), as OpenPort does. On a socket
// with `telnet` the caller's client speaks telnet: the door's greeting
// (text/telnet.h) goes out at once, the client's negotiation is answered as
// its bytes are taken in, only its keys reach the receive buffer (CR LF and
// CR NUL as one CR), and every 0xFF sent is doubled. Without it (a board's
// relay, which speaks telnet with the caller itself) bytes pass unchanged
// both ways. False, with port.openFailure saying why, when the descriptor
// is not that.
[[nodiscard]] bool OpenInheritedPort(CallerLine line, int fd, bool socket,
                                     int flowControl, bool telnet = true);
// Releases the line and gives back its settings; the received bytes are
// forgotten. Harmless when nothing is open, and twice.
void ClosePort(CallerLine line);
// Discards every received, unread byte (including what the line has ready).
void PurgeInput(CallerLine line);
// True when at least one received byte is unread; it is not taken. With the
// carrier watch on and the carrier gone, reports nothing.
bool CharWaiting(CallerLine line);
// Takes the next received byte (0 to 255); 0 when there is none.
[[nodiscard]] int ReadChar(CallerLine line);
// 0 switches the carrier watch off (local visits); OpenPort sets 2.
void SetCarrierWatch(CallerLine line, int mode);
// True when a port is open, the watch is on and the carrier is gone (the
// line hung up, or DCD is low). False with no port or the watch off.
bool CarrierLost(CallerLine line);
// Sends every byte in order, waiting while the line takes them, and adds
// what is sent to `callerScreen` (RecordScreen). Nothing is sent with no
// port open; once the carrier is gone the rest is dropped, and a line that
// fails or stalls for 60 seconds counts as hung up.
void Transmit(CallerLine line, std::string& callerScreen,
              std::string_view text);

// The serial device of a COM port number (1-4) or UART base address:
// /dev/ttyS0-3 for COM1-4; for an address, the ttyS device whose I/O port
// the kernel lists as that address, else the usual 3F8 2F8 3E8 2E8 as
// ttyS0-3. Empty when there is none. The kernel's list is asked through
// `probes` (Probes::SerialDeviceAt); with none, only the usual addresses.
std::string SerialDevicePath(int port, Probes* probes);

}  // namespace quentar
