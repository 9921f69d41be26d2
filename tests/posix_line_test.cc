#include "platform/posix/line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

// Two connected ends of some kind of line; closes what is still open.
struct Ends {
  int door = -1;    // given to the door as standard input and output
  int doorOut = -1; // the door's output when it is a separate descriptor
  int caller = -1;  // the far side: what the caller reads and writes
  int callerIn = -1;
  ~Ends() {
    for (int fd : {door, doorOut, caller, callerIn}) {
      if (fd >= 0) close(fd);
    }
  }
  int out() const { return doorOut >= 0 ? doorOut : door; }
  // The side that receives what the door writes.
  int callerReads() const { return callerIn >= 0 ? callerIn : caller; }
};

enum class Kind { kSocket, kPipes, kPty };

const char* Name(Kind k) {
  switch (k) {
    case Kind::kSocket: return "socket";
    case Kind::kPipes: return "pipes";
    case Kind::kPty: return "pty";
  }
  return "";
}

// A line of the given kind, as a board would hand it over.
void Connect(Kind kind, Ends& e) {
  if (kind == Kind::kSocket) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    e.door = sv[0];
    e.caller = sv[1];
  } else if (kind == Kind::kPipes) {
    int toDoor[2], fromDoor[2];
    ASSERT_EQ(pipe(toDoor), 0);
    ASSERT_EQ(pipe(fromDoor), 0);
    e.door = toDoor[0];
    e.caller = toDoor[1];
    e.doorOut = fromDoor[1];
    e.callerIn = fromDoor[0];
  } else {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    e.door = slave;
    e.caller = master;
  }
}

// Reads from the line until n bytes have come or two seconds have passed,
// waiting in between as the door's waits do.
std::string ReadLine(PosixLine& line, size_t n) {
  std::string got;
  for (int tries = 0; tries < 200 && got.size() < n; ++tries) {
    pollfd fds[2];
    int count = line.PollFds(fds);
    if (count > 0) {
      line.NotePoll(fds, count, poll(fds, static_cast<nfds_t>(count), 10));
    }
    unsigned char buf[256];
    int r = line.Read(buf, sizeof buf);
    if (r < 0) break;
    got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(r));
  }
  return got;
}

std::string ReadFd(int fd, size_t n) {
  std::string got;
  for (int tries = 0; tries < 200 && got.size() < n; ++tries) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[4096];
    ssize_t r = read(fd, buf, sizeof buf);
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Waits up to two seconds for the line to report the caller gone.
bool HangsUp(PosixLine& line) {
  for (int tries = 0; tries < 200; ++tries) {
    unsigned char buf[64];
    if (line.Read(buf, sizeof buf) < 0 && !line.Carrier()) return true;
    usleep(10000);
  }
  return false;
}

void WriteFd(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// A pseudo-terminal slave in the cooked mode boards leave, at 9600 7E2.
termios CookAt9600SevenBits(int fd) {
  termios t;
  tcgetattr(fd, &t);
  t.c_iflag |= ICRNL | IXON | BRKINT;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
  cfsetspeed(&t, B9600);
  tcsetattr(fd, TCSANOW, &t);
  tcgetattr(fd, &t);
  return t;
}

TEST(PosixLine, StdioRefusesWhatIsNotALine) {
  TempDir dir;
  dir.Write("plain", "x");
  int devnull = open("/dev/null", O_RDWR);
  int file = open(dir.File("plain").c_str(), O_RDWR);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int closedFd = 987;  // nothing is open there
  struct Case {
    const char* what;
    int in, out;
  } cases[] = {
      {"/dev/null", devnull, devnull},
      {"a regular file", file, file},
      {"closed descriptors", closedFd, closedFd},
      {"output to /dev/null", sv[0], devnull},
      {"input from /dev/null", devnull, sv[0]},
      {"input from a pipe's write end", p[1], sv[0]},
      {"output to a pipe's read end", sv[0], p[0]},
  };
  for (const Case& c : cases) {
    PosixLine line(c.in, c.out);
    int calls = 0;
    line.onOpenStdio = [&](int) { ++calls; };
    EXPECT_FALSE(line.OpenStdio(false)) << c.what;
    EXPECT_EQ(line.InputFd(), -1) << c.what;
    EXPECT_FALSE(line.Carrier()) << c.what;
    EXPECT_EQ(calls, 0) << c.what;
  }
  for (int fd : {devnull, file, sv[0], sv[1], p[0], p[1]}) close(fd);
}

TEST(PosixLine, StdioPassesBytesBothWaysUnchanged) {
  // CR, LF, the interrupt and XOFF keys, and CP437 bytes all arrive as sent.
  const std::string fromCaller("3\r\n\x03\x13\x7f\xff\x00q", 10);
  const std::string toCaller("\x1b[2J\r\n\xda\xc4\xbf\x03\n", 12);
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kPty}) {
    SCOPED_TRACE(Name(kind));
    Ends e;
    Connect(kind, e);
    int inFlags = fcntl(e.door, F_GETFL), outFlags = fcntl(e.out(), F_GETFL);
    PosixLine line(e.door, e.out());
    int toldFd = -1;
    line.onOpenStdio = [&](int fd) { toldFd = fd; };
    // RTS/CTS: with XON/XOFF a terminal would take the caller's Ctrl-S.
    ASSERT_TRUE(line.OpenStdio(true));
    EXPECT_EQ(toldFd, e.door);
    EXPECT_TRUE(line.Carrier());

    unsigned char buf[16];
    EXPECT_EQ(line.Read(buf, sizeof buf), 0) << "an empty line never blocks";
    WriteFd(e.caller, fromCaller);
    EXPECT_EQ(ReadLine(line, fromCaller.size()), fromCaller);
    ASSERT_TRUE(line.Write(toCaller));
    EXPECT_EQ(ReadFd(e.callerReads(), toCaller.size()), toCaller);

    line.Close();
    line.Close();
    EXPECT_EQ(fcntl(e.door, F_GETFL), inFlags);
    EXPECT_EQ(fcntl(e.out(), F_GETFL), outFlags);
    EXPECT_NE(fcntl(e.door, F_GETFD), -1) << "the board's descriptor stays";
  }
}

TEST(PosixLine, OneSocketOnBothDescriptorsGetsItsFlagsBack) {
  // Boards often dup one socket onto 0 and 1: one open file, shared flags.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int copy = dup(sv[0]);
  int before = fcntl(sv[0], F_GETFL);
  {
    PosixLine line(sv[0], copy);
    ASSERT_TRUE(line.OpenStdio(false));
    EXPECT_TRUE(fcntl(sv[0], F_GETFL) & O_NONBLOCK);
  }  // destroying the line closes it
  EXPECT_EQ(fcntl(sv[0], F_GETFL), before);
  EXPECT_FALSE(fcntl(copy, F_GETFL) & O_NONBLOCK);
  for (int fd : {sv[0], sv[1], copy}) close(fd);
}

TEST(PosixLine, ATerminalOnStdioIsRawUntilClosedAndThenAsFound) {
  for (bool rtsCts : {false, true}) {
    SCOPED_TRACE(rtsCts ? "RTS/CTS" : "XON/XOFF");
    Ends e;
    Connect(Kind::kPty, e);
    termios found = CookAt9600SevenBits(e.door);
    int copy = dup(e.door);  // stdout: the same terminal again
    PosixLine line(e.door, copy);
    ASSERT_TRUE(line.OpenStdio(rtsCts));

    termios now;
    ASSERT_EQ(tcgetattr(e.door, &now), 0);
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(now.c_iflag & (ICRNL | INLCR | IGNCR | BRKINT), 0u);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);
    EXPECT_EQ((now.c_iflag & IXON) != 0, !rtsCts);
    EXPECT_EQ(now.c_cflag & (CSIZE | PARENB | CSTOPB),
              found.c_cflag & (CSIZE | PARENB | CSTOPB));
    EXPECT_EQ(cfgetospeed(&now), B9600);

    // No echo comes back, and a CR stays a CR on the way in and out.
    WriteFd(e.caller, "a\r");
    EXPECT_EQ(ReadLine(line, 2), "a\r");
    ASSERT_TRUE(line.Write("b\n"));
    EXPECT_EQ(ReadFd(e.caller, 2), "b\n");

    line.Close();
    ASSERT_EQ(tcgetattr(e.door, &now), 0);
    EXPECT_TRUE(SameMode(now, found));
    close(copy);
  }
}

TEST(PosixLine, ADeviceIsOpenedRawWithItsFlowControlAndGivenBack) {
  for (bool rtsCts : {false, true}) {
    SCOPED_TRACE(rtsCts ? "RTS/CTS" : "XON/XOFF");
    Ends e;
    Connect(Kind::kPty, e);
    termios found = CookAt9600SevenBits(e.door);
    std::string path = ttyname(e.door);

    PosixLine line;
    ASSERT_TRUE(line.OpenDevice(path, rtsCts));
    ASSERT_GE(line.InputFd(), 0);
    EXPECT_NE(line.InputFd(), e.door);
    termios now;
    ASSERT_EQ(tcgetattr(e.door, &now), 0);
    EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);
    EXPECT_EQ((now.c_cflag & CRTSCTS) != 0, rtsCts);
    EXPECT_EQ((now.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), !rtsCts);
    EXPECT_EQ(now.c_cflag & (CSIZE | PARENB | CSTOPB),
              found.c_cflag & (CSIZE | PARENB | CSTOPB));
    EXPECT_EQ(cfgetospeed(&now), B9600);
    EXPECT_TRUE(line.Carrier()) << "a pseudo-terminal has no DCD to lose";

    WriteFd(e.caller, "x\r\n");
    EXPECT_EQ(ReadLine(line, 3), "x\r\n");
    ASSERT_TRUE(line.Write("y\r\n"));
    EXPECT_EQ(ReadFd(e.caller, 3), "y\r\n");

    int fd = line.InputFd();
    line.Close();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the device is closed";
    ASSERT_EQ(tcgetattr(e.door, &now), 0);
    EXPECT_TRUE(SameMode(now, found));
  }
}

TEST(PosixLine, ADeviceThatIsNotASerialLineIsRefused) {
  TempDir dir;
  dir.Write("plain", "");
  PosixLine line;
  EXPECT_FALSE(line.OpenDevice("/dev/null", false));
  EXPECT_FALSE(line.OpenDevice(dir.File("plain"), false));
  EXPECT_FALSE(line.OpenDevice(dir.File("ttyS99"), false));
  EXPECT_FALSE(line.Carrier());
  EXPECT_EQ(line.InputFd(), -1);
}

TEST(PosixLine, TheCallerHangingUpIsNoticed) {
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kPty}) {
    SCOPED_TRACE(Name(kind));
    Ends e;
    Connect(kind, e);
    PosixLine line(e.door, e.out());
    ASSERT_TRUE(line.OpenStdio(false));
    WriteFd(e.caller, "bye");
    EXPECT_EQ(ReadLine(line, 3), "bye");
    close(e.caller);
    e.caller = -1;
    if (e.callerIn >= 0) {
      close(e.callerIn);
      e.callerIn = -1;
    }
    EXPECT_TRUE(HangsUp(line));
    EXPECT_EQ(line.InputFd(), -1);
    unsigned char buf[4];
    EXPECT_EQ(line.Read(buf, 4), -1);
    EXPECT_FALSE(line.Write("more"));
  }
}

// The door looks at the line after every picture and a look stands for a
// moment, but never long: a hang-up is seen by the first look after it.
TEST(PosixLine, AHangUpIsSeenOnceTheLastLookHasRunOut) {
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kPty}) {
    SCOPED_TRACE(Name(kind));
    Ends e;
    Connect(kind, e);
    PosixLine line(e.door, e.out());
    ASSERT_TRUE(line.OpenStdio(false));
    unsigned char buf[8];
    ASSERT_EQ(line.Read(buf, sizeof buf), 0);
    ASSERT_TRUE(line.Carrier());
    close(e.caller);
    e.caller = -1;
    if (e.callerIn >= 0) {
      close(e.callerIn);
      e.callerIn = -1;
    }
    usleep(30000);
    EXPECT_EQ(line.Read(buf, sizeof buf), -1);
    EXPECT_FALSE(line.Carrier());
  }
}

TEST(PosixLine, KeysTypedBeforeTheHangUpAreStillRead) {
  Ends e;
  Connect(Kind::kSocket, e);
  PosixLine line(e.door, e.out());
  ASSERT_TRUE(line.OpenStdio(false));
  WriteFd(e.caller, "NY");
  close(e.caller);
  e.caller = -1;
  line.Drain();
  unsigned char buf[8];
  ASSERT_EQ(line.Read(buf, 8), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "NY");
  EXPECT_EQ(line.Read(buf, 8), -1);
}

TEST(PosixLine, WritingToAGoneCallerFailsWithoutKillingTheDoor) {
  for (Kind kind : {Kind::kSocket, Kind::kPipes}) {
    SCOPED_TRACE(Name(kind));
    signal(SIGPIPE, SIG_DFL);  // as the board started the door
    Ends e;
    Connect(kind, e);
    PosixLine line(e.door, e.out());
    ASSERT_TRUE(line.OpenStdio(false));
    close(e.callerReads());  // SIGPIPE would end the test binary here
    if (e.callerIn >= 0) {
      e.callerIn = -1;
    } else {
      e.caller = -1;
    }
    EXPECT_FALSE(line.Write(std::string(100000, 'x')));
    EXPECT_FALSE(line.Carrier());
  }
}

TEST(PosixLine, AFullLineIsWaitedForUntilEveryByteIsTaken) {
  Ends e;
  Connect(Kind::kSocket, e);
  PosixLine line(e.door, e.out());
  ASSERT_TRUE(line.OpenStdio(false));
  std::string big;
  for (int i = 0; i < 2000000; ++i) big += static_cast<char>(i * 7 % 251);
  std::string got;
  std::thread caller([&] {
    // A slow caller: small reads with pauses.
    while (got.size() < big.size()) {
      std::string part = ReadFd(e.caller, 1);
      if (part.empty()) break;
      got += part;
      usleep(200);
    }
  });
  EXPECT_TRUE(line.Write(big));
  caller.join();
  EXPECT_TRUE(got == big);
  EXPECT_TRUE(line.Carrier());
}

TEST(PosixLine, ALineThatTakesNothingCountsAsHungUp) {
  Ends e;
  Connect(Kind::kSocket, e);
  PosixLine line(e.door, e.out());
  ASSERT_TRUE(line.OpenStdio(false));
  line.stallSeconds = 0.3;  // nobody reads the caller's side
  EXPECT_FALSE(line.Write(std::string(8 << 20, 'x')));
  EXPECT_FALSE(line.Carrier());
  EXPECT_FALSE(line.Write("x"));
}

TEST(PosixLine, AHangUpSignalAbandonsAStalledWrite) {
  Ends e;
  Connect(Kind::kSocket, e);
  PosixLine line(e.door, e.out());
  ASSERT_TRUE(line.OpenStdio(false));
  int asked = 0;
  line.hangUpRequested = [&] { return ++asked >= 3; };
  EXPECT_FALSE(line.Write(std::string(8 << 20, 'x')));
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(line.Carrier());
}

TEST(PosixLine, DrainKeepsAtMostItsBoundAndReadTakesThatFirst) {
  Ends e;
  Connect(Kind::kSocket, e);
  PosixLine line(e.door, e.out());
  ASSERT_TRUE(line.OpenStdio(false));
  std::string flood;
  for (int i = 0; i < 6000; ++i) flood += static_cast<char>('a' + i % 26);
  WriteFd(e.caller, flood);
  line.Drain();
  EXPECT_TRUE(line.HasPending());
  WriteFd(e.caller, "Z");  // after the drain: read after the pending bytes
  std::string got = ReadLine(line, PosixLine::kPendingSize + 1);
  EXPECT_EQ(got, flood.substr(0, PosixLine::kPendingSize) + "Z");
  EXPECT_FALSE(line.HasPending());
  EXPECT_TRUE(line.Carrier());
}

// Batched output: nothing leaves until the door waits (Flush), then all of
// it in order; a large redraw leaves at once; closing sends what is queued.
TEST(PosixLine, BatchedOutputLeavesAtFlushInOrder) {
  Ends e;
  Connect(Kind::kSocket, e);
  PosixLine line(e.door, e.out());
  line.batchOutput = true;
  ASSERT_TRUE(line.OpenStdio(false));
  ASSERT_TRUE(line.Write("\x1b[2;2H"));
  ASSERT_TRUE(line.Write("card"));
  pollfd p = {e.callerReads(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 50), 0) << "queued bytes went out before the wait";
  ASSERT_TRUE(line.Flush());
  EXPECT_EQ(ReadFd(e.callerReads(), 10), "\x1b[2;2Hcard");

  const std::string big(20000, 'x');
  ASSERT_TRUE(line.Write(big));
  EXPECT_EQ(ReadFd(e.callerReads(), big.size()), big) << "16 KiB is the most queued";

  ASSERT_TRUE(line.Write("bye"));
  line.Close();
  EXPECT_EQ(ReadFd(e.callerReads(), 3), "bye");
}

}  // namespace
}  // namespace quentar::test
