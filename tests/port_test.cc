/*
 * Exercises the serial port functions against a scripted line and a clock that the tests move by
 * hand, both held by TestDoor. A port test opens a port, lets the far end send bytes (now or some
 * seconds ahead), drop the carrier or refuse to open, and then checks both the port's answers and
 * what the fake line recorded. CharWaiting brings arrived bytes from the line into the port's
 * receive buffer, and ReadChar hands them out from there. The SerialDevicePath tests need no door:
 * they point the probes at a temporary directory laid out like the kernel's tty listing.
 */
#include "session/serial/port.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/probes.h"
#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

// Opens the board's driver on COM1 as the door does for a remote caller.
void OpenFossil(TestDoor& t, int flow = 1) {
  int16_t status = 0;
  OpenPort(LineOf(t.door), t.door.io.probes, 1, status, 0, 0, 0, 0, flow, 1);
  // A failed ASSERT leaves only this helper, so the calling test would still run on with an
  // unopened port.
  ASSERT_EQ(status, kFossilSignature);
}

// Stops at the first moment nothing is waiting, so bytes scheduled for later stay out until the
// clock is advanced. NUL bytes are kept, because the string grows by one char per read.
std::string TakeAll(Door& door) {
  std::string got;
  while (CharWaiting(LineOf(door)))
    got += static_cast<char>(ReadChar(LineOf(door)));
  return got;
}

TEST(Port, FossilOpensStandardIoAndReportsTheSignature) {
  for (int flow : {1, 2}) {
    TestDoor t;
    int16_t status = 0;
    OpenPort(LineOf(t.door), t.door.io.probes, 1, status, 0, 0, 0, 0, flow, 1);
    // The literal pins the value itself; comparing with kFossilSignature would still pass if the
    // constant changed.
    EXPECT_EQ(status, 6484);
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kStdio);
    EXPECT_EQ(t.door.port.carrierWatch, 2);
    EXPECT_EQ(t.line.rtsCts, flow == 2);
    EXPECT_EQ(t.line.opens, 1);
  }
}

TEST(Port, AnAbsentDriverOrFossilPortZeroReportsNoSignature) {
  {
    TestDoor t;
    t.line.stdioPresent = false;
    int16_t status = 0;
    OpenPort(LineOf(t.door), t.door.io.probes, 1, status, 0, 0, 0, 0, 1, 1);
    EXPECT_NE(status, kFossilSignature);
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kNone);
  }
  {
    TestDoor t;  // the driver is there, but port 0 opens nothing
    int16_t status = 0;
    OpenPort(LineOf(t.door), t.door.io.probes, 0, status, 0, 0, 0, 0, 1, 1);
    EXPECT_NE(status, kFossilSignature);
    EXPECT_EQ(t.line.opens, 0);
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kNone);
  }
}

TEST(Port, WithNoPortEveryOperationDoesNothing) {
  TestDoor t;
  int16_t status = 0;
  // The last 0 selects direct mode; with port 0 and no device path there is nothing to open.
  OpenPort(LineOf(t.door), t.door.io.probes, 0, status, 0, 0, 0, 0, 0, 0);
  SetCarrierWatch(LineOf(t.door), 0);
  t.line.Send("typed");
  t.line.carrier = false;
  Transmit(LineOf(t.door), t.door.visit.screens.caller, "hello");
  EXPECT_EQ(t.line.out, "");
  EXPECT_FALSE(CharWaiting(LineOf(t.door)));
  EXPECT_FALSE(CarrierLost(LineOf(t.door)));
  // A received NUL also reads as 0, so only CharWaiting can tell an empty port from a zero byte.
  EXPECT_EQ(ReadChar(LineOf(t.door)), 0);
  PurgeInput(LineOf(t.door));
  ClosePort(LineOf(t.door));
  EXPECT_EQ(t.line.opens, 0);
  EXPECT_EQ(t.line.closes, 0);
}

TEST(Port, DirectModeOpensTheDeviceOfThePortOrTheOneNamed) {
  struct Case {
    int port;
    std::string devicePath;
    int flow;
    std::string opened;
  } cases[] = {
      {1, "", 1, "/dev/ttyS0"},
      {2, "", 2, "/dev/ttyS1"},
      {4, "", 1, "/dev/ttyS3"},
      {0, "/dev/ttyUSB0", 2, "/dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    // The same argument carries the driver's signature back in FOSSIL mode, hence a nonzero start
    // value to show that it is not overwritten here.
    int16_t irq = 5;
    OpenPort(LineOf(t.door), t.door.io.probes, c.port, irq, 0, 0, 0, 0, c.flow,
             0, c.devicePath);
    EXPECT_EQ(t.line.openedPath, c.opened);
    EXPECT_EQ(t.line.rtsCts, c.flow == 2);
    EXPECT_EQ(t.door.port.kind, PortState::Kind::kDevice);
    EXPECT_EQ(t.door.port.carrierWatch, 2);
    EXPECT_EQ(irq, 5) << "direct mode leaves the interrupt line alone";
    EXPECT_FALSE(CarrierLost(LineOf(t.door)));
  }
}

TEST(Port, ADeviceThatWillNotOpenCountsAsALostCarrier) {
  TestDoor t;
  t.line.deviceOpenable = false;
  int16_t irq = 0;
  OpenPort(LineOf(t.door), t.door.io.probes, 2, irq, 0, 0, 0, 0, 1, 0);
  // Unlike port 0, where no port was wanted and CarrierLost stays false, a device that was asked
  // for and refused ends the call.
  EXPECT_TRUE(CarrierLost(LineOf(t.door)));
  Transmit(LineOf(t.door), t.door.visit.screens.caller, "hello");
  EXPECT_EQ(t.line.out, "");
  EXPECT_FALSE(CharWaiting(LineOf(t.door)));
}

TEST(Port, ReceivedBytesComeInOrderAndCharWaitingDoesNotTakeThem) {
  TestDoor t;
  OpenFossil(t);
  EXPECT_FALSE(CharWaiting(LineOf(t.door)));
  // The explicit length keeps the NUL from ending the string, and the split literal keeps the
  // digit 0 from joining the \x00 escape. Four bytes are sent: '3', 255, 0 and '0'.
  t.line.Send(
      std::string("3\xff\x00"
                  "0",
                  4));
  t.line.Send("later", 2);
  EXPECT_TRUE(CharWaiting(LineOf(t.door)));
  EXPECT_TRUE(CharWaiting(LineOf(t.door)));
  EXPECT_EQ(ReadChar(LineOf(t.door)), '3');
  EXPECT_EQ(ReadChar(LineOf(t.door)),
            255);  // bytes are 0 to 255, never negative
  // "later" is due only at two seconds, so this read must end after the two bytes left from the
  // first batch.
  EXPECT_EQ(TakeAll(t.door), std::string("\x00"
                                         "0",
                                         2));
  t.clock.Advance(2);
  EXPECT_EQ(TakeAll(t.door), "later");
}

// On a telnet connection the filter is told when each read came: a
// subnegotiation the client never ends holds the keys back one second.
TEST(Port, ATelnetSubnegotiationWithoutEndHoldsKeysBackOneSecond) {
  TestDoor t;
  ASSERT_TRUE(OpenInheritedPort(LineOf(t.door), 5, true, 1));
  t.line.Send(
      "\xFF\xFA\x1F"
      "\x00P");  // IAC SB NAWS, and no end
  EXPECT_EQ(TakeAll(t.door), "");
  t.line.Send("a", 0.5);
  // At 0.5 the open subnegotiation swallows "a", which never turns up as a key even afterwards. By
  // 1.5 the hold is over and "b" comes through.
  t.line.Send("b", 1.5);
  t.clock.Advance(0.5);
  EXPECT_EQ(TakeAll(t.door), "");
  t.clock.Advance(1);
  EXPECT_EQ(TakeAll(t.door), "b");
}

TEST(Port, TheReceiveBufferDropsWhatDoesNotFit) {
  TestDoor t;
  OpenFossil(t);
  std::string flood;
  // The repeating alphabet makes a lost or shifted byte visible in the comparison below, which a
  // run of one letter would hide.
  for (size_t i = 0; i < kReceiveBufferSize + 1000; ++i) {
    flood += static_cast<char>('a' + i % 26);
  }
  t.line.Send(flood);
  EXPECT_TRUE(CharWaiting(LineOf(t.door)));
  EXPECT_EQ(t.door.port.received.size(), kReceiveBufferSize);
  // The oldest bytes survive: the first kReceiveBufferSize are kept and the last 1000 are dropped.
  EXPECT_EQ(TakeAll(t.door), flood.substr(0, kReceiveBufferSize));
  // The overrun is gone, not waiting in the line for the next look.
  EXPECT_TRUE(t.line.input.empty());
  t.line.Send("k");
  EXPECT_EQ(TakeAll(t.door), "k");
}

TEST(Port, PurgeDiscardsTypeAheadButNotWhatComesAfter) {
  TestDoor t;
  OpenFossil(t);
  t.line.Send("abc");
  EXPECT_TRUE(CharWaiting(LineOf(t.door)));  // now in the buffer
  t.line.Send("def");                        // still in the line
  t.line.Send("g", 1);
  // The purge has to clear two places, the buffer holding "abc" and the line holding "def". "g" is
  // not due for another second and must survive.
  PurgeInput(LineOf(t.door));
  EXPECT_FALSE(CharWaiting(LineOf(t.door)));
  t.clock.Advance(1);
  EXPECT_EQ(TakeAll(t.door), "g");
}

TEST(Port, WithoutCarrierNothingIsReportedWaiting) {
  TestDoor t;
  OpenFossil(t);
  t.line.Send("xy");
  EXPECT_TRUE(CharWaiting(LineOf(t.door)));
  t.line.carrier = false;
  // "xy" is already in the buffer, yet the lost carrier hides it.
  EXPECT_FALSE(CharWaiting(LineOf(t.door)));
  EXPECT_TRUE(CarrierLost(LineOf(t.door)));
}

TEST(Port, TransmitSendsEverythingUntilTheCarrierGoes) {
  TestDoor t;
  OpenFossil(t);
  // Escape sequences, control codes and high bytes must leave unchanged, all six of them.
  Transmit(LineOf(t.door), t.door.visit.screens.caller,
           std::string("\x1b[2J\x03\xdb", 6));
  EXPECT_EQ(t.line.out, std::string("\x1b[2J\x03\xdb", 6));

  t.line.out.clear();
  t.line.dropAfterBytes = 5;
  // The carrier goes after the fifth byte, so "hello world" is cut to "hello" and the next call
  // adds nothing.
  Transmit(LineOf(t.door), t.door.visit.screens.caller, "hello world");
  Transmit(LineOf(t.door), t.door.visit.screens.caller, "more");
  EXPECT_EQ(t.line.out, "hello");
  EXPECT_TRUE(CarrierLost(LineOf(t.door)));
}

TEST(Port, ACarrierThatDropsLaterStopsTransmitAndIsReportedLost) {
  TestDoor t;
  OpenFossil(t);
  t.line.hangUpAt = t.clock.mono + 10;
  Transmit(LineOf(t.door), t.door.visit.screens.caller, "before");
  EXPECT_FALSE(CarrierLost(LineOf(t.door)));
  // This lands exactly on hangUpAt, so the hang-up must count from that instant on.
  t.clock.Advance(10);
  Transmit(LineOf(t.door), t.door.visit.screens.caller, "after");
  EXPECT_EQ(t.line.out, "before");
  EXPECT_TRUE(CarrierLost(LineOf(t.door)));
}

TEST(Port, WithTheWatchOffTheCarrierNeverCountsAsLost) {
  TestDoor t;
  OpenFossil(t);
  SetCarrierWatch(LineOf(t.door), 0);
  t.line.carrier = false;
  EXPECT_FALSE(CarrierLost(LineOf(t.door)));
}

TEST(Port, CloseReleasesTheLineOnceAndForgetsReceivedBytes) {
  TestDoor t;
  OpenFossil(t);
  t.line.Send("zz");
  EXPECT_TRUE(CharWaiting(LineOf(t.door)));
  ClosePort(LineOf(t.door));
  // The second close finds no open port and must not reach the line again.
  ClosePort(LineOf(t.door));
  EXPECT_EQ(t.line.closes, 1);
  EXPECT_FALSE(t.line.open);
  EXPECT_FALSE(CharWaiting(LineOf(t.door)));
  // A closed port behaves like no port at all, not like a lost caller.
  EXPECT_FALSE(CarrierLost(LineOf(t.door)));
  Transmit(LineOf(t.door), t.door.visit.screens.caller, "gone");
  EXPECT_EQ(t.line.out, "");
}

// A fake /sys/class/tty with the given ttyS devices and I/O ports.
class FakeSysTty {
 public:
  // Each pair is a device name and the exact text of its "port" file, newline included.
  FakeSysTty(const TempDir& dir,
             std::vector<std::pair<std::string, std::string>> ports)
      : root_(dir.File("tty")) {
    mkdir(root_.c_str(), 0755);
    for (auto& [name, port] : ports) {
      std::string d = root_ + "/" + name;
      mkdir(d.c_str(), 0755);
      made_.push_back(d);
      if (FILE* f = fopen((d + "/port").c_str(), "w")) {
        fputs(port.c_str(), f);
        fclose(f);
      }
    }
  }
  ~FakeSysTty() {
    // rmdir removes only empty directories, so the order is port file, device directory, then the
    // root.
    for (const std::string& d : made_) {
      unlink((d + "/port").c_str());
      rmdir(d.c_str());
    }
    rmdir(root_.c_str());
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
  std::vector<std::string> made_;
};

TEST(SerialDevicePath, ComNumbersAndBaseAddressesNameTheirDevice) {
  TempDir dir;
  // Declared after dir, so it is destroyed first and can still remove its entries.
  FakeSysTty sys(dir, {{"ttyS0", "0x3F8\n"},
                       {"ttyS1", "0x2F8\n"},
                       {"ttyS2", "0x0\n"},     // no UART there
                       {"ttyS10", "0x3E8\n"},  // 3E8 is not ttyS2 here
                       {"ttyS4", "0x100\n"}});
  // Ports 1 to 4 are COM numbers and skip the listing: 3 gives ttyS2 although its address there is
  // 0x0. Other values are base addresses, looked up in the listing first and then among the four
  // usual ones.
  struct Case {
    int port;
    std::string device;
  } cases[] = {
      {1, "/dev/ttyS0"},
      {2, "/dev/ttyS1"},
      {3, "/dev/ttyS2"},
      {4, "/dev/ttyS3"},
      {0, ""},
      {-1, ""},
      {0x3F8, "/dev/ttyS0"},   // listed by the kernel
      {0x3E8, "/dev/ttyS10"},  // the kernel's listing wins
      {0x100, "/dev/ttyS4"},   // an unusual address, listed
      {0x2E8, "/dev/ttyS3"},   // not listed: the usual COM4
      {0x200, ""},             // not listed and not usual
      {5, ""},
  };
  PosixProbes probes;
  probes.sysTtyDir = sys.root();
  for (const Case& c : cases) {
    EXPECT_EQ(SerialDevicePath(c.port, &probes), c.device) << "port " << c.port;
  }
}

TEST(SerialDevicePath, WithoutAListingTheUsualAddressesAreUsed) {
  struct Case {
    int port;
    std::string device;
  } cases[] = {
      {0x3F8, "/dev/ttyS0"}, {0x2F8, "/dev/ttyS1"}, {0x3E8, "/dev/ttyS2"},
      {0x2E8, "/dev/ttyS3"}, {0x3F9, ""},
  };
  PosixProbes probes;
  probes.sysTtyDir = "/nonexistent/tty";
  for (const Case& c : cases) {
    EXPECT_EQ(SerialDevicePath(c.port, &probes), c.device);
    // Null probes must give the same answers as a listing directory that does not exist.
    EXPECT_EQ(SerialDevicePath(c.port, nullptr), c.device);
  }
}

}  // namespace
}  // namespace quentar::test
