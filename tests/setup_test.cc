#include "session/serial/setup.h"

#include <string>

#include <gtest/gtest.h>

#include "session/serial/port.h"
#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

TEST(PortSetup, DerivedValuesFromLinesSevenToTen) {
  struct Case {
    std::string portSetting, portIrq, hardwareFlow;
    int fossilPort, uartPort, irq, flow;
  } cases[] = {
      {"2", "5", "N", 2, 2, 5, 1},       // COM2 on line 5
      {"3F8", "4", "Y", 3, 1016, 4, 2},  // a base address
      {"10", "", "", 10, 16, 0, 1},      // hex 16 > 4: an address
      {"1", "0", "y", 1, 1, 0, 2},       // lower-case y counts
      {"4", "", "n", 4, 4, 0, 1},
      {"5", "", "", 5, 5, 0, 1},             // hex 5 > 4: an address too
      {" 3f8", " 7", "YES", 3, 1016, 7, 1},  // blanks ignored; YES is not Y
      {"1.6", "4.5", "", 2, 2, 4, 1},        // rounded, half to even
      {"2.5", "", "", 2, 2, 0, 1},
      {"N", "", "", 0, 0, 0, 1},  // no port at all
      {"", "", "", 0, 0, 0, 1},
      {"/dev/ttyUSB0", "", "", 0, 0, 0, 1},  // names a device instead
  };
  for (const Case& c : cases) {
    Config config;
    config.portSetting = c.portSetting;
    config.portIrq = c.portIrq;
    SetHardwareFlow(config, c.hardwareFlow);
    SCOPED_TRACE("portSetting \"" + c.portSetting + "\"");
    EXPECT_EQ(FossilPortFor(config), c.fossilPort);
    EXPECT_EQ(UartPortFor(config), c.uartPort);
    EXPECT_EQ(InterruptLineFor(config), c.irq);
    EXPECT_EQ(FlowControlFor(config), c.flow);
  }
}

TEST(PortSetup, DirectModeOpensTheDeviceOfLineSeven) {
  struct Case {
    std::string portSetting, useFossil, hardwareFlow, device;
  } cases[] = {
      {"2", "N", "N", "/dev/ttyS1"},
      {"1", "", "Y", "/dev/ttyS0"},
      {"3F8", "N", "N", "/dev/ttyS0"},  // the usual address of COM1
      {"/dev/ttyUSB0", "N", "Y", "/dev/ttyUSB0"},
      {"/dev/ttyACM0  ", "N", "N", "/dev/ttyACM0"},
      {"2", "YES", "N", "/dev/ttyS1"},  // only a single Y means the driver
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.door.config.portSetting = c.portSetting;
    SetUseFossil(t.door.config, c.useFossil);
    SetHardwareFlow(t.door.config, c.hardwareFlow);
    SCOPED_TRACE("portSetting \"" + c.portSetting + "\"");
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
    EXPECT_EQ(t.line.openedPath, c.device);
    EXPECT_EQ(t.line.rtsCts, c.hardwareFlow == "Y");
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kDevice);
    EXPECT_TRUE(t.door.visit.start.consoleChannelOpen);
    EXPECT_FALSE(CarrierLost(LineOf(t.door)));
  }
}

// A serial line that cannot be opened used to look like a caller who hung
// up at once (status 0, nothing said). It is refused, naming the device
// and the reason; nothing is saved.
TEST(PortSetup, ASerialPortThatCannotBeOpenedIsRefused) {
  struct Case {
    const char* what;
    const char* portSetting;
    const char* useFossil;
    bool openable;
    const char* notice;
  } cases[] = {
      {"no device has base address 16", "10", "N", true,
       "The serial port for port setting \"10\" cannot be opened: no such "
       "serial port\r\n"},
      {"a stray blank after the Y selects COM1", "1", "Y ", false,
       "The serial port /dev/ttyS0 cannot be opened: No such file or "
       "directory\r\n"},
      {"a device named in the setting", "/dev/ttyUSB0 ", "N", false,
       "The serial port /dev/ttyUSB0 cannot be opened: No such file or "
       "directory\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    t.door.config.portSetting = c.portSetting;
    SetUseFossil(t.door.config, c.useFossil);
    t.line.deviceOpenable = c.openable;
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), kExitRefused);
    ASSERT_EQ(t.console.notices.size(), 1u);
    EXPECT_EQ(t.console.notices[0], c.notice);
    EXPECT_FALSE(t.line.open);
    EXPECT_FALSE(t.dir.Has(kUserFileName));
    EXPECT_EQ(t.TakeCallerBytes(), "");
  }
}

// A DOOR32.SYS hands the caller over as an inherited descriptor, whatever
// configuration line 9 says: a telnet socket or a serial line.
TEST(PortSetup, Door32SysUsesTheInheritedDescriptor) {
  for (CommType comm : {CommType::kTelnet, CommType::kSerial}) {
    TestDoor t;
    SetUseFossil(t.door.config, "N");
    t.door.config.portSetting = "/dev/ttyUSB0";
    SetHardwareFlow(t.door.config, "Y");
    t.door.session.commType = comm;
    t.door.session.commHandle = 7;
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
    EXPECT_EQ(t.line.inheritedFd, 7);
    EXPECT_EQ(t.line.inheritedKind, comm == CommType::kTelnet
                                        ? LineDevice::Inherited::kSocket
                                        : LineDevice::Inherited::kSerial);
    EXPECT_TRUE(t.line.rtsCts);
    EXPECT_EQ(t.line.openedPath, "");  // line 7 is not used
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kInherited);
    EXPECT_EQ(t.door.port.carrierWatch, 2);
    const bool telnet = comm == CommType::kTelnet;
    // The telnet client hears the greeting first; 0xFF (a CP437 glyph)
    // goes out doubled on a socket, as it is on a serial line.
    Transmit(LineOf(t.door), t.door.visit.screens.caller, "A\xFF");
    EXPECT_EQ(t.TakeCallerBytes(), telnet
                                       ? TelnetFilter::Greeting() + "A\xFF\xFF"
                                       : std::string("A\xFF"));
    // The client's answers and its CR NUL: only the keys are read.
    const std::string answers(
        "\xFF\xFD\x01\xFF\xFB\x1F"
        "3\r\0",
        9);
    t.line.Send(answers);
    std::string keys;
    while (CharWaiting(LineOf(t.door)))
      keys += static_cast<char>(ReadChar(LineOf(t.door)));
    EXPECT_EQ(keys, telnet ? std::string("3\r") : answers);
    // A WILL NAWS is politely refused: DONT NAWS.
    EXPECT_EQ(t.TakeCallerBytes(), telnet ? "\xFF\xFE\x1F" : "");
  }
}

// A handle that is no usable line, or a comm type the door does not know,
// is refused on the console and on standard error, naming the handle.
TEST(PortSetup, Door32SysRefusesALineItCannotUse) {
  TestDoor t;
  t.line.deviceOpenable = false;
  t.door.session.commType = CommType::kTelnet;
  t.door.session.commHandle = 5;
  EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), kExitRefused);
  const std::string notice =
      "DOOR32.SYS hands the caller over as the socket handle 5, which cannot "
      "be used: No such file or directory. Nothing else was tried: with line "
      "9 Y the door takes standard input and output instead.\r\n";
  ASSERT_EQ(t.console.notices.size(), 1u);
  EXPECT_EQ(t.console.notices[0], notice);
  EXPECT_EQ(t.console.standardError, std::vector<std::string>{notice});
  EXPECT_FALSE(t.dir.Has(kUserFileName));

  // With line 9 Y the board's driver was tried in the handle's place: the
  // refusal says what the handle is, and that.
  TestDoor tried;
  tried.line.stdioPresent = false;
  SetUseFossil(tried.door.config, "Y");
  tried.door.config.portSetting = "1";
  tried.door.session.commType = CommType::kTelnet;
  tried.door.session.commHandle = 9;
  LookAtHandOver(tried.door.session, tried.door.config, &tried.line);
  EXPECT_EQ(tried.Run([&] { OpenChannels(tried.door); }), kExitRefused);
  const std::string refusal =
      "Fossil driver not present.\r\n"
      "DOOR32.SYS handle 9 is no connection (descriptor 9 is not open): the "
      "door tried standard input and output instead.\r\n"
      "Line 9 is Y, but standard input and output are not a connection to a "
      "caller (a socket, a pipe or a terminal).\r\n";
  EXPECT_EQ(tried.console.notices, std::vector<std::string>{refusal});
  EXPECT_EQ(tried.console.standardError, std::vector<std::string>{refusal});

  TestDoor unknown;
  unknown.door.session.commType = CommType::kUnknown;
  EXPECT_EQ(unknown.Run([&] { OpenChannels(unknown.door); }), kExitRefused);
  ASSERT_EQ(unknown.console.standardError.size(), 1u);
  EXPECT_EQ(unknown.line.opens, 0);
}

// DOOR32.SYS comm type 0 says "local" for every caller on some boards: with
// the caller's connection as its handle, or, for a door run on standard
// input and output (handle -1), with line 9 Y and a line there, it is a
// remote caller; without either it stays a local visit.
TEST(PortSetup, Door32SysCommTypeZeroIsLocalOnlyWithoutACaller) {
  struct Case {
    const char* what;
    int handle;
    const char* useFossil;
    bool stdio;
    bool local;
    bool onStdio;
  } cases[] = {
      {"the connection as its handle", 5, "N", false, false, false},
      {"handle -1, line 9 Y, standard input and output a line", -1, "Y", true,
       false, true},
      {"handle -1, line 9 y", -1, "y", true, false, true},
      {"handle -1, line 9 N", -1, "N", true, true, false},
      {"handle -1, line 9 Y, nothing on standard input and output", -1, "Y",
       false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    t.line.connectionFd = 5;
    t.line.stdioPresent = c.stdio;
    SetUseFossil(t.door.config, c.useFossil);
    t.door.config.portSetting = "1";
    t.door.session.commType = CommType::kLocal;
    t.door.session.commHandle = c.handle;
    SetLocalFlag(t.door.session, "1");
    LookAtHandOver(t.door.session, t.door.config, &t.line);
    EXPECT_EQ(t.door.session.local, c.local);
    if (c.local) continue;
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
    EXPECT_EQ(t.line.inheritedFd, c.onStdio ? -1 : c.handle);
    EXPECT_TRUE(t.line.open);
    if (c.onStdio) {
      EXPECT_EQ(t.door.visit.notices.lineNote,
                "DOOR32.SYS comm type 0 with handle -1 (no connection) and "
                "line 9 Y: a remote caller, on standard input and output");
    }
  }
}

// A board's own relay is told by DOOR32.SYS line 4, or by the sysop's /R
// after the configuration's path (never inside the path).
TEST(PortSetup, ABoardsRelayIsKnownByItsNameOrTheSysopsSwitch) {
  struct Case {
    const char* board;
    const char* tail;
    bool relay;
  } cases[] = {
      {"Synchronet 3.19c-Linux", "door.cfg", true},
      {"  SYNCHRONET", "door.cfg", true},
      {"Harbour BBS", "door.cfg", false},
      {"", "door.cfg", false},
      {"Mystic BBS", "door.cfg /r", true},
      {"Mystic BBS", "/R/door.cfg", false},
  };
  for (const Case& c : cases) {
    SessionInfo session;
    session.boardSoftware = c.board;
    EXPECT_EQ(SocketIsBoardsRelay(session, c.tail), c.relay)
        << c.board << " " << c.tail;
  }
}

// With /U the caller's side speaks UTF-8: CP437 out as UTF-8 (the clear
// followed by a cursor home), typed UTF-8 back to CP437, split or not.
// Without it nothing on the caller's side changes.
TEST(PortSetup, TheUtf8SwitchTranslatesTheCallersSideOnly) {
  const std::string board = "\x1b[2J\x1b[0;31;47mA\x03\xDA\xC4\xBF";
  for (bool utf8 : {false, true}) {
    TestDoor t;
    SetUseFossil(t.door.config, "Y");
    t.door.config.portSetting = "1";
    t.door.visit.start.commandTail = utf8 ? "quentar.cfg /u" : "quentar.cfg";
    ASSERT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
    Transmit(LineOf(t.door), t.door.visit.screens.caller, board);
    EXPECT_EQ(
        t.TakeCallerBytes(),
        utf8 ? "\x1b[2J\x1b[H\x1b[0;31;47mA\u2665\u250C\u2500\u2510" : board);
    // "é" (0x82 in CP437) typed, its two bytes in two reads.
    t.line.Send("\xC3", 0);
    t.line.Send("\xA9x", 1);
    t.clock.Advance(2);
    std::string keys;
    while (CharWaiting(LineOf(t.door)))
      keys += static_cast<char>(ReadChar(LineOf(t.door)));
    EXPECT_EQ(keys, utf8 ? "\x82x" : "\xC3\xA9x");
  }
}

TEST(PortSetup, FossilModeOpensTheBoardsDriver) {
  TestDoor t;
  t.door.config.portSetting = "1";
  SetUseFossil(t.door.config, "y");
  SetHardwareFlow(t.door.config, "Y");
  EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
  EXPECT_EQ(t.door.port.kind, PortState::Kind::kStdio);
  EXPECT_EQ(t.door.port.carrierWatch, 2);
  EXPECT_TRUE(t.line.rtsCts);
  EXPECT_TRUE(t.door.visit.start.consoleChannelOpen);
  EXPECT_TRUE(t.console.notices.empty());
  EXPECT_EQ(t.clock.slept, 0);
}

TEST(PortSetup, AnAbsentDriverIsRefusedAfterAPause) {
  // After the refusal, what was looked for.
  const std::string noLine =
      "Line 9 is Y, but standard input and output are not a connection to a "
      "caller (a socket, a pipe or a terminal).\r\n";
  struct Case {
    std::string portSetting;
    bool stdioPresent;
    std::string detail;
  } cases[] = {
      {"1", false, noLine},  // standard input and output are not a line
      {"0", true,            // FOSSIL port 0 opens nothing
       "Configuration line 7 \"0\" does not begin with a number other than "
       "0.\r\n"},
      {"N", true,
       "Configuration line 7 \"N\" does not begin with a number other than "
       "0.\r\n"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.door.config.portSetting = c.portSetting;
    SetUseFossil(t.door.config, "Y");
    t.line.stdioPresent = c.stdioPresent;
    SCOPED_TRACE("portSetting \"" + c.portSetting + "\"");
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), kExitRefused);
    EXPECT_EQ(
        t.console.notices,
        std::vector<std::string>{"Fossil driver not present.\r\n" + c.detail});
    EXPECT_EQ(t.console.standardError, t.console.notices);
    EXPECT_EQ(t.console.screen.Row(1).substr(0, 26),
              "Fossil driver not present.");
    EXPECT_EQ(t.clock.slept, 5);
    EXPECT_TRUE(t.console.closed);
    EXPECT_EQ(t.line.out, "");
    EXPECT_FALSE(t.line.open);
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kNone);
    EXPECT_FALSE(t.dir.Has(kUserFileName));
  }
}

TEST(PortSetup, ALocalVisitOpensNoPortWhateverTheLinesSay) {
  for (const char* useFossil : {"Y", "N"}) {
    TestDoor t;
    SetLocalFlag(t.door.session, "1");
    t.door.config.portSetting = "1";
    SetUseFossil(t.door.config, useFossil);
    SetHardwareFlow(t.door.config, "Y");
    t.line.stdioPresent = false;  // would be refused if it were looked at
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
    EXPECT_EQ(t.line.opens, 0);
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kNone);
    EXPECT_EQ(t.door.port.carrierWatch, 0);
    EXPECT_TRUE(t.door.visit.start.consoleChannelOpen);
    t.line.carrier = false;
    EXPECT_FALSE(CarrierLost(LineOf(t.door)));
    Transmit(LineOf(t.door), t.door.visit.screens.caller, "dropped");
    EXPECT_EQ(t.line.out, "");
  }
}

}  // namespace
}  // namespace quentar::test
