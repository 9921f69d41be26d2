// Port set-up: opens the console channel and the caller's line once per
// visit, as configuration lines 7 to 10 and the dropfile's local flag say.
// The line speed and format are never set: the line stays as the board left
// it.
#pragma once

#include <string>
#include <string_view>

#include "session/door.h"

namespace quentar {

// Derived values of the set-up, from the configuration lines. The board's
// driver (standard input and output) is config.boardDriver: useFossil is
// "Y" or "y".
// Flow control: 2 (RTS/CTS) when hardwareFlow is "Y" or "y"
// (config.rtsCts), else 1 (XON/XOFF).
int FlowControlFor(const Config& config);
// The FOSSIL port: portSetting as a decimal number, rounded; 1 = COM1.
int FossilPortFor(const Config& config);
// The UART port: portSetting read as hexadecimal when that is above 4 (a
// base address: "3F8" gives 1016, "10" gives 16), else as decimal (a COM
// number: "2" gives 2). Rounded.
int UartPortFor(const Config& config);
// The interrupt line: portIrq as a decimal number, rounded; 0 = the usual
// line of the COM port. The kernel's driver owns it on Linux.
int InterruptLineFor(const Config& config);
// The device a portSetting beginning with "/" names ("/dev/ttyUSB0"),
// without trailing blanks; empty for any other setting.
std::string DevicePathFor(const Config& config);

// A DOOR32.SYS's handle, looked at once after the dropfile is read and
// before anything is shown: session.handleIsConnection says whether it is
// the caller's connection (asked of `line`; none: it is not), and
// session.handleWhyNot what it is when it is not. Comm type 0 (local) is a
// remote caller (localFlag becomes "0") with a connection (boards that
// write 0 for every caller and hand the caller's socket over all the
// same), and without one when line 9 takes the board's driver and standard
// input and output are a line (a board running a standard-I/O door writes
// 0 with handle -1); comm type 0 without either stays local. Nothing for
// any other dropfile.
void LookAtHandOver(SessionInfo& session, const Config& config,
                    LineDevice* line);
// True when the caller is to be on the door's standard input and output:
// line 9 "Y" or "y", unless a DOOR32.SYS hands over a connection (comm
// type 2) or a serial line (comm type 1); for comm type 0 with a
// connection, the board's driver is tried first.
bool CallerOnBoardDriver(const SessionInfo& session, const Config& config);
// True when a DOOR32.SYS socket is the board's own relay rather than the
// caller's connection: the board has negotiated with the caller before the
// door starts, takes telnet out of the caller's bytes and escapes every
// 0xFF the door sends, so the door speaks no telnet there. The boards known
// to do so by DOOR32.SYS line 4 (Synchronet, whose doors on Linux get a
// loopback relay), or any board with "/R" on the command line.
bool SocketIsBoardsRelay(const SessionInfo& session, std::string_view tail);

// Opens both channels. Sets door.visit.start.consoleChannelOpen (the console
// was taken over at start-up), then:
// - a local visit (localFlag "1") opens no port, whatever lines 7 to 10
//   say, and switches the carrier watch off;
// - useFossil "Y" or "y" opens the board's driver (standard input and
//   output) on the FOSSIL port. When it does not answer: the line is
//   released, "Fossil driver not present." and CR LF go to the sysop (the
//   console, or standard error without one), then what was looked for (line
//   7 not a number other than 0, or standard input and output that are no
//   connection) as ShowRefusal says, the console is closed, a plain
//   5-second pause follows and the visit ends (kRefused, status 1). The
//   caller receives nothing and nothing is saved;
// - a DOOR32.SYS that hands over a connection (comm type 2) or a serial
//   line (comm type 1) opens that descriptor, whatever useFossil says. One
//   whose comm type 2 handle is no connection (ENiGMA writes -1 and runs
//   the door on a terminal) takes the board's driver when useFossil says
//   so, noted in door.visit.notices.lineNote; else it is refused, naming the
//   handle and why. Comm type 0 with a connection takes the board's driver when
//   useFossil says so and it answers, else the connection (noted too);
// - any other useFossil (a stray blank after the Y among them) opens the
//   serial device of the UART port, or the device portSetting names. A
//   device that cannot be opened is refused: "The serial port " + the
//   device + " cannot be opened: " + the system's reason and CR LF for the
//   sysop (the console, or standard error without one), status 1, nothing
//   saved.
void OpenChannels(Door& door);

}  // namespace quentar
