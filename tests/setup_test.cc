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
      {"2", "5", "N", 2, 2, 5, 1},           // COM2 on line 5
      {"3F8", "4", "Y", 3, 1016, 4, 2},      // a base address
      {"10", "", "", 10, 16, 0, 1},          // hex 16 > 4: an address
      {"1", "0", "y", 1, 1, 0, 2},           // lower-case y counts
      {"4", "", "n", 4, 4, 0, 1},
      {"5", "", "", 5, 5, 0, 1},             // hex 5 > 4: an address too
      {" 3f8", " 7", "YES", 3, 1016, 7, 1},  // blanks ignored; YES is not Y
      {"1.6", "4.5", "", 2, 2, 4, 1},        // rounded, half to even
      {"2.5", "", "", 2, 2, 0, 1},
      {"N", "", "", 0, 0, 0, 1},             // no port at all
      {"", "", "", 0, 0, 0, 1},
      {"/dev/ttyUSB0", "", "", 0, 0, 0, 1},  // names a device instead
  };
  for (const Case& c : cases) {
    Config config;
    config.portSetting = c.portSetting;
    config.portIrq = c.portIrq;
    config.hardwareFlow = c.hardwareFlow;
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
    t.door.config.useFossil = c.useFossil;
    t.door.config.hardwareFlow = c.hardwareFlow;
    SCOPED_TRACE("portSetting \"" + c.portSetting + "\"");
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
    EXPECT_EQ(t.line.openedPath, c.device);
    EXPECT_EQ(t.line.rtsCts, c.hardwareFlow == "Y");
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kDevice);
    EXPECT_TRUE(t.door.visit.consoleChannelOpen);
    EXPECT_FALSE(CarrierLost(t.door));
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
    t.door.config.useFossil = c.useFossil;
    t.line.deviceOpenable = c.openable;
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), kExitRefused);
    ASSERT_EQ(t.console.notices.size(), 1u);
    EXPECT_EQ(t.console.notices[0], c.notice);
    EXPECT_FALSE(t.line.open);
    EXPECT_FALSE(t.dir.Has(kUserFileName));
    EXPECT_EQ(t.TakeCallerBytes(), "");
  }
}

TEST(PortSetup, FossilModeOpensTheBoardsDriver) {
  TestDoor t;
  t.door.config.portSetting = "1";
  t.door.config.useFossil = "y";
  t.door.config.hardwareFlow = "Y";
  EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
  EXPECT_EQ(t.door.port.kind, PortState::Kind::kStdio);
  EXPECT_EQ(t.door.port.carrierWatch, 2);
  EXPECT_TRUE(t.line.rtsCts);
  EXPECT_TRUE(t.door.visit.consoleChannelOpen);
  EXPECT_TRUE(t.console.notices.empty());
  EXPECT_EQ(t.clock.slept, 0);
}

TEST(PortSetup, AnAbsentDriverIsRefusedAfterAPause) {
  struct Case {
    std::string portSetting;
    bool stdioPresent;
  } cases[] = {
      {"1", false},  // standard input and output are not a line
      {"0", true},   // FOSSIL port 0 opens nothing
      {"N", true},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.door.config.portSetting = c.portSetting;
    t.door.config.useFossil = "Y";
    t.line.stdioPresent = c.stdioPresent;
    SCOPED_TRACE("portSetting \"" + c.portSetting + "\"");
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), kExitRefused);
    EXPECT_EQ(t.console.notices,
              std::vector<std::string>{"Fossil driver not present.\r\n"});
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
    t.door.session.localFlag = "1";
    t.door.config.portSetting = "1";
    t.door.config.useFossil = useFossil;
    t.door.config.hardwareFlow = "Y";
    t.line.stdioPresent = false;  // would be refused if it were looked at
    EXPECT_EQ(t.Run([&] { OpenChannels(t.door); }), -1);
    EXPECT_EQ(t.line.opens, 0);
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kNone);
    EXPECT_EQ(t.door.port.carrierWatch, 0);
    EXPECT_TRUE(t.door.visit.consoleChannelOpen);
    t.line.carrier = false;
    EXPECT_FALSE(CarrierLost(t.door));
    Transmit(t.door, "dropped");
    EXPECT_EQ(t.line.out, "");
  }
}

}  // namespace
}  // namespace quentar::test
