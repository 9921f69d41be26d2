/*
 * Turns the port settings and the dropfile's comm type into one open caller's line, or into a
 * refusal that ends the visit. LookAtHandOver has to run before OpenChannels: it records in the
 * session whether the handle is a connection, which CallerOnBoardDriver and OpenChannels then rely
 * on, and it can turn a comm type 0 visit into a remote one. OpenChannels considers a local visit,
 * an inherited descriptor, the board's driver and a serial device in that order. The small
 * converters keep no state, so they can be called again when a message needs the same value.
 */
#include "session/serial/setup.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "text/numbers.h"
#include "text/trim.h"
#include "session/config.h"
#include "session/serial/port.h"
#include "session/terminal.h"

namespace quentar {
namespace {

constexpr const char* kNoFossil = "Fossil driver not present.\r\n";

// The bounds are applied while the value is still a long, so the narrowing to int cannot wrap:
// with INT16 bounds, 40000 gives 32767.
int ClampedInt(double value, long low, long high) {
  return static_cast<int>(std::clamp(RoundWhole(value), low, high));
}

}  // namespace

std::string DevicePathFor(const Config& config) {
  const std::string& setting = config.portSetting;
  // The empty test must come first, since setting[0] is looked at only when there is a character
  // to see.
  if (setting.empty() || setting[0] != '/') return "";
  return std::string(WithoutTrailing(setting, " \t"));
}

int FlowControlFor(const Config& config) { return config.rtsCts ? 2 : 1; }

int FossilPortFor(const Config& config) {
  return ClampedInt(ReadNumber(config.portSetting), INT_MIN, INT_MAX);
}

int UartPortFor(const Config& config) {
  double hex = ReadHexNumber(config.portSetting);
  // Hexadecimal wins above 4, so a decimal-looking "10" is address 16 and not COM10; "2" stays 2
  // either way.
  double value = hex > 4 ? hex : ReadNumber(config.portSetting);
  return ClampedInt(value, INT_MIN, INT_MAX);
}

// The result always fits an int16_t, which lets OpenChannels narrow it without loss for OpenPort's
// in-and-out parameter.
int InterruptLineFor(const Config& config) {
  return ClampedInt(ReadNumber(config.portIrq), INT16_MIN, INT16_MAX);
}

void LookAtHandOver(SessionInfo& session, const Config& config,
                    LineDevice* line) {
  // Serial, unknown and absent comm types leave both handle fields as they were; later code must
  // not read a fresh answer from them.
  if (session.commType != CommType::kTelnet &&
      session.commType != CommType::kLocal) {
    return;
  }
  session.handleIsConnection =
      line != nullptr && line->IsConnection(session.commHandle);
  // Cleared first, so a connection leaves no reason behind from before.
  session.handleWhyNot.clear();
  if (!session.handleIsConnection) {
    session.handleWhyNot =
        line != nullptr ? line->WhyNoConnection(session.commHandle)
                        : "descriptor " + std::to_string(session.commHandle) +
                              " is not open";
  }
  if (session.commType != CommType::kLocal) return;
  // A board that runs a door on standard input and output writes comm type
  // 0 for its remote callers too: with line 9 Y and a line there, the caller
  // is on it, never shown the sysop's console.
  const bool onStdio =
      config.boardDriver && line != nullptr && line->StdioIsLine();
  // OpenChannels tests the local flag before anything else, so a remote caller left marked local
  // would get no line at all.
  if (session.handleIsConnection || onStdio) SetLocalFlag(session, "0");
}

bool CallerOnBoardDriver(const SessionInfo& session, const Config& config) {
  switch (session.commType) {
    case CommType::kSerial: return false;
    case CommType::kTelnet:
      return !session.handleIsConnection && config.boardDriver;
    case CommType::kNone:
    case CommType::kLocal:
    case CommType::kUnknown: break;
  }
  return config.boardDriver;
}

bool SocketIsBoardsRelay(const SessionInfo& session, std::string_view tail) {
  if (RelaySwitchInTail(tail)) return true;
  const std::string board = UpperAscii(session.boardSoftware);
  const size_t first = board.find_first_not_of(" \t");
  // Only the first ten characters after leading blanks count, in either case: "  Synchronet BBS"
  // matches, "My Synchronet" does not. The npos test guards compare, which throws for a start
  // beyond the end.
  return first != std::string::npos &&
         board.compare(first, 10, "SYNCHRONET") == 0;
}

namespace {

std::string HandleText(const Door& door) {
  return "handle " + std::to_string(door.session.commHandle);
}

// The board's driver for a DOOR32.SYS caller: true when it answers.
bool TryBoardDriver(Door& door, int flow) {
  // Port 0 leaves status at 0 and so counts as no answer. The port is closed again on failure,
  // leaving the caller free to open the inherited connection instead.
  int16_t status = 0;
  OpenPort(LineOf(door), door.io.probes, FossilPortFor(door.config), status, 0,
           0, 0, 0, flow, 1);
  if (status == kFossilSignature) return true;
  ClosePort(LineOf(door));
  return false;
}

}  // namespace

void OpenChannels(Door& door) {
  // The console itself was taken over at start-up; from here every screen
  // goes through it and to the caller.
  door.visit.start.consoleChannelOpen = true;
  const Config& config = door.config;

  if (door.session.local) {
    int16_t none = 0;
    OpenPort(LineOf(door), door.io.probes, 0, none, 0, 0, 0, 0, 0, 0);
    // Must follow OpenPort, which switches the watch on even when it opens nothing.
    SetCarrierWatch(LineOf(door), 0);
    return;
  }

  int flow = FlowControlFor(config);
  const CommType comm = door.session.commType;
  // Comm type 0 starts as false here and becomes true further down, once its connection has been
  // chosen over the driver.
  bool handedOver =
      comm == CommType::kSerial ||
      (comm == CommType::kTelnet && !CallerOnBoardDriver(door.session, config));
  if (comm == CommType::kTelnet && !handedOver) {
    door.visit.notices.lineNote =
        "DOOR32.SYS " + HandleText(door) +
        " is no connection: the caller is on standard "
        "input and output";
  }
  // A comm type 0 visit gets here without a connection only because LookAtHandOver found a line on
  // standard input and output; it goes on to the driver branch below.
  if (comm == CommType::kLocal && !door.session.handleIsConnection) {
    door.visit.notices.lineNote =
        "DOOR32.SYS comm type 0 with " + HandleText(door) +
        " (no connection) and line 9 Y: a remote caller, on standard input "
        "and output";
  }
  if (comm == CommType::kLocal && door.session.handleIsConnection) {
    // A remote caller all the same: on the terminal the board pumps to the
    // connection, when it runs the door on one, else on the connection.
    const std::string note = "DOOR32.SYS comm type 0 with a connection as " +
                             HandleText(door) + ": a remote caller, on ";
    if (config.boardDriver && TryBoardDriver(door, flow)) {
      door.visit.notices.lineNote = note + "standard input and output";
      door.port.utf8 = Utf8SwitchInTail(door.visit.start.commandTail);
      return;
    }
    door.visit.notices.lineNote = note + "the connection";
    handedOver = true;
  }
  // Comm type 0 counts as a socket here, since it arrives only with a handle already found to be a
  // connection.
  if (handedOver) {
    // The board hands the caller over itself, whatever line 9 says.
    const bool socket = comm != CommType::kSerial;
    const bool relay =
        socket &&
        SocketIsBoardsRelay(door.session, door.visit.start.commandTail);
    if (relay) {
      // Comm type 0 has already left a note, so the relay's is joined to it rather than replacing
      // it.
      if (!door.visit.notices.lineNote.empty()) {
        door.visit.notices.lineNote += "; ";
      }
      door.visit.notices.lineNote +=
          "DOOR32.SYS " + HandleText(door) +
          " is the board's relay, which speaks telnet with the caller: "
          "no telnet from the door";
    }
    // Telnet is spoken only when no relay does it already; otherwise negotiation would be handled
    // twice and each 0xFF doubled twice.
    if (!OpenInheritedPort(LineOf(door), door.session.commHandle, socket, flow,
                           !relay)) {
      std::string tried;
      if (comm == CommType::kTelnet) {
        tried =
            " Nothing else was tried: with line 9 Y the door takes standard "
            "input and output instead.";
      }
      ShowNoticeEverywhere(
          door, std::string("DOOR32.SYS hands the caller over as ") +
                    (socket ? "the socket" : "the serial line") + " handle " +
                    std::to_string(door.session.commHandle) +
                    ", which cannot be used: " + door.port.openFailure + "." +
                    tried + "\r\n");
      EndVisitWith(EndCause::kRefused);
    }
    // Each remote path that opens its line sets this itself before returning, so a new path must
    // do so too.
    door.port.utf8 = Utf8SwitchInTail(door.visit.start.commandTail);
    return;
  }
  if (comm == CommType::kUnknown) {
    ShowNoticeEverywhere(door,
                         "DOOR32.SYS names a comm type other than 0 (local), "
                         "1 (serial) and 2 (telnet).\r\n");
    EndVisitWith(EndCause::kRefused);
  }
  if (config.boardDriver) {
    int16_t status = 0;
    OpenPort(LineOf(door), door.io.probes, FossilPortFor(config), status, 0, 0,
             0, 0, flow, 1);
    if (status == kFossilSignature) {
      door.port.utf8 = Utf8SwitchInTail(door.visit.start.commandTail);
      return;
    }
    ClosePort(LineOf(door));
    // A port number of 0 never reaches standard input and output, so the setting is blamed first;
    // with any other number the streams are.
    std::string detail =
        FossilPortFor(config) == 0
            ? "Configuration line 7 \"" + config.portSetting +
                  "\" does not begin with a number other than 0.\r\n"
            : std::string(
                  "Line 9 is Y, but standard input and output "
                  "are not a connection to a caller (a "
                  "socket, a pipe or a terminal).\r\n");
    // A DOOR32.SYS handle was looked at first: what it was, and that the
    // board's driver was tried in its place.
    if (comm == CommType::kTelnet || comm == CommType::kLocal) {
      detail = "DOOR32.SYS " + HandleText(door) + " is no connection (" +
               door.session.handleWhyNot +
               "): the door tried standard input and output instead.\r\n" +
               detail;
    }
    ShowRefusal(door, kNoFossil, detail);
    door.io.console->Close();
    // ActOnSysopKey and the key waits check this flag, so it must not stay true once the console
    // is closed.
    door.visit.start.consoleChannelOpen = false;
    door.io.clock->Sleep(5);  // lets the sysop read it; watches nothing
    EndVisitWith(EndCause::kRefused);
  }

  std::string device = DevicePathFor(config);
  int16_t irq = static_cast<int16_t>(InterruptLineFor(config));
  // A named device takes precedence: the port number is then 0 and OpenPort goes by the path
  // alone.
  const int port = device.empty() ? UartPortFor(config) : 0;
  OpenPort(LineOf(door), door.io.probes, port, irq, 0, 0, 0, 0, flow, 0,
           device);
  // OpenPort returns nothing, so an empty openFailure is the only sign of success here.
  if (door.port.openFailure.empty()) {
    door.port.utf8 = Utf8SwitchInTail(door.visit.start.commandTail);
    return;
  }
  // A serial line that is not there would otherwise look like a caller who
  // hung up at once: say which device and why, and refuse.
  if (device.empty()) device = SerialDevicePath(port, door.io.probes);
  std::string name = device.empty()
                         ? "for port setting \"" + config.portSetting + "\""
                         : device;
  ShowNotice(door, "The serial port " + name +
                       " cannot be opened: " + door.port.openFailure + "\r\n");
  ClosePort(LineOf(door));
  EndVisitWith(EndCause::kRefused);
}

}  // namespace quentar
