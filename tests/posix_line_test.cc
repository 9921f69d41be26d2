#include "platform/posix/line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/clock.h"
#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

// Two connected ends of some kind of line; closes what is still open.
struct Ends {
  int door = -1;     // given to the door as standard input and output
  int doorOut = -1;  // the door's output when it is a separate descriptor
  int caller = -1;   // the far side: what the caller reads and writes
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

// How the board hands the line over: a local socket, pipes or a terminal on
// standard input and output, or a loopback TCP connection inherited as a
// descriptor of its own.
enum class Kind { kSocket, kPipes, kPty, kTcp };

const char* Name(Kind k) {
  switch (k) {
    case Kind::kSocket: return "socket";
    case Kind::kPipes: return "pipes";
    case Kind::kPty: return "pty";
    case Kind::kTcp: return "inherited TCP";
  }
  return "";
}

// A TCP listener on 127.0.0.1 at a port the system picks; -1 on failure.
int Listen() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = 0;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(fd, 1) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// A loopback TCP connection: `caller` connected, `served` the accepted end.
// Small buffers, so that a caller who stops reading fills the line soon.
void ConnectTcp(int& caller, int& served) {
  int listener = Listen();
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  socklen_t size = sizeof at;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
  caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(caller, 0);
  int small = 4096;
  setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  served = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(served, 0);
  setsockopt(served, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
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
  } else if (kind == Kind::kTcp) {
    ConnectTcp(e.caller, e.door);
  } else {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    e.door = slave;
    e.caller = master;
  }
}

// Opens the line on the door's ends the way the kind is handed over. An
// inherited connection is given as a copy of e.door, which the line closes;
// e.door stays open as the board's own copy.
bool Open(Kind kind, Ends& e, PosixLine& line, bool rtsCts) {
  if (kind != Kind::kTcp) return line.OpenStdio(rtsCts);
  int handed = dup(e.door);
  if (line.OpenInherited(handed, LineDevice::Inherited::kSocket, rtsCts)) {
    return true;
  }
  close(handed);
  return false;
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

TEST(PosixLine, OneSocketOnBothDescriptorsKeepsItsFlags) {
  // Boards often dup one socket onto 0 and 1: one open file, shared flags.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int copy = dup(sv[0]);
  int before = fcntl(sv[0], F_GETFL);
  {
    PosixLine line(sv[0], copy);
    ASSERT_TRUE(line.OpenStdio(false));
    EXPECT_EQ(fcntl(sv[0], F_GETFL), before) << "not even while open";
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

// A serial line the door opens by its path, or one the board hands over as
// an inherited descriptor: the same raw mode, and the same terminal as found
// once the door is done.
TEST(PosixLine, ADeviceIsOpenedRawWithItsFlowControlAndGivenBack) {
  for (bool inherited : {false, true}) {
    for (bool rtsCts : {false, true}) {
      SCOPED_TRACE(inherited ? "inherited" : "opened by path");
      SCOPED_TRACE(rtsCts ? "RTS/CTS" : "XON/XOFF");
      Ends e;
      Connect(Kind::kPty, e);
      termios found = CookAt9600SevenBits(e.door);
      int flagsFound = fcntl(e.door, F_GETFL);
      std::string path = ttyname(e.door);

      PosixLine line;
      int told = -1;
      line.onOpenDevice = [&](int fd) { told = fd; };
      int handed = inherited ? dup(e.door) : -1;
      ASSERT_TRUE(inherited
                      ? line.OpenInherited(
                            handed, LineDevice::Inherited::kSerial, rtsCts)
                      : line.OpenDevice(path, rtsCts));
      EXPECT_EQ(line.OpenFailure(), "");
      ASSERT_GE(line.InputFd(), 0);
      EXPECT_EQ(told, line.InputFd()) << "the console may be this tty";
      if (inherited) {
        EXPECT_EQ(line.InputFd(), handed);
      }
      EXPECT_NE(line.InputFd(), e.door);
      EXPECT_EQ(fcntl(e.door, F_GETFL), flagsFound)
          << "the board's open file keeps its flags while the door runs";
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
      line.Close();
      EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the door's descriptor is closed";
      ASSERT_EQ(tcgetattr(e.door, &now), 0);
      EXPECT_TRUE(SameMode(now, found));
      EXPECT_EQ(fcntl(e.door, F_GETFL), flagsFound);
    }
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

// What a board may hand over by mistake (a wrong handle or comm type in the
// dropfile) is refused in words the sysop can act on, and left as it was.
TEST(PosixLine, AnInheritedDescriptorOfTheWrongKindIsRefused) {
  using Inherited = LineDevice::Inherited;
  TempDir dir;
  dir.Write("plain", "x");
  int file = open(dir.File("plain").c_str(), O_RDWR | O_CLOEXEC);
  int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int listener = Listen();
  int unconnected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int connectedUdp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  socklen_t size = sizeof at;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
  ASSERT_EQ(connect(connectedUdp, reinterpret_cast<sockaddr*>(&at), size), 0);
  Ends tty;
  Connect(Kind::kPty, tty);
  int readOnlyTty = open(ttyname(tty.door), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(readOnlyTty, 0);
  const int closedFd = 987;  // nothing is open there

  auto says = [](int fd, const char* what) {
    return "descriptor " + std::to_string(fd) + " " + what;
  };
  struct Case {
    const char* what;
    int fd;
    Inherited kind;
    std::string failure;
  } cases[] = {
      {"closed, as a socket", closedFd, Inherited::kSocket,
       says(closedFd, "is not open")},
      {"a negative handle", -1, Inherited::kSocket, says(-1, "is not open")},
      // What it is instead, named.
      {"a pipe", p[0], Inherited::kSocket,
       says(p[0], "is a pipe, not a socket")},
      {"a regular file", file, Inherited::kSocket,
       says(file, "is a regular file, not a socket")},
      {"/dev/null", devnull, Inherited::kSocket,
       says(devnull, "is a character device, not a socket")},
      {"a terminal", tty.door, Inherited::kSocket,
       says(tty.door, "is a terminal, not a socket")},
      {"a listening socket", listener, Inherited::kSocket,
       says(listener, "is a socket that is not connected")},
      {"a socket never connected", unconnected, Inherited::kSocket,
       says(unconnected, "is a socket that is not connected")},
      {"a UDP socket", udp, Inherited::kSocket,
       says(udp, "is a socket that is not a stream (TCP) socket")},
      {"a connected UDP socket", connectedUdp, Inherited::kSocket,
       says(connectedUdp, "is a socket that is not a stream (TCP) socket")},
      {"closed, as a serial line", closedFd, Inherited::kSerial,
       says(closedFd, "is not open")},
      {"a socket as a serial line", pair[0], Inherited::kSerial,
       says(pair[0], "is not a terminal device")},
      {"a pipe as a serial line", p[1], Inherited::kSerial,
       says(p[1], "is not a terminal device")},
      {"/dev/null as a serial line", devnull, Inherited::kSerial,
       says(devnull, "is not a terminal device")},
      {"a regular file as a serial line", file, Inherited::kSerial,
       says(file, "is not a terminal device")},
      {"a terminal open only for reading", readOnlyTty, Inherited::kSerial,
       says(readOnlyTty, "is not open for both reading and writing")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int flags = fcntl(c.fd, F_GETFL);
    PosixLine line;
    int calls = 0;
    line.onOpenDevice = [&](int) { ++calls; };
    EXPECT_FALSE(line.OpenInherited(c.fd, c.kind, false));
    EXPECT_EQ(line.OpenFailure(), c.failure);
    EXPECT_EQ(line.InputFd(), -1);
    EXPECT_FALSE(line.Carrier());
    EXPECT_FALSE(line.Write("x"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(fcntl(c.fd, F_GETFL), flags) << "left as it was handed over";
  }
  for (int fd : {file, devnull, p[0], p[1], pair[0], pair[1], listener,
                 unconnected, udp, connectedUdp, readOnlyTty}) {
    close(fd);
  }
}

// The board keeps its own copy of the connection and the door gets another.
// The door uses its copy as it uses a socket on standard input and output,
// and when it is done the caller is back with the board: the connection is
// still up both ways and the socket's flags are as the board left them.
TEST(PosixLine, AnInheritedConnectionCarriesTheCallerAndStaysUpAfterClose) {
  const std::string fromCaller("3\r\n\x03\x13\x7f\xff\x00q", 10);
  const std::string toCaller("\x1b[2J\r\n\xda\xc4\xbf\x03\n", 12);
  for (Kind kind : {Kind::kSocket, Kind::kTcp}) {
    SCOPED_TRACE(kind == Kind::kTcp ? "loopback TCP" : "local stream socket");
    Ends e;
    Connect(kind, e);
    int boardFlags = fcntl(e.door, F_GETFL);
    int handed = dup(e.door);
    PosixLine line;
    int hookCalls = 0;
    line.onOpenDevice = [&](int) { ++hookCalls; };
    ASSERT_TRUE(
        line.OpenInherited(handed, LineDevice::Inherited::kSocket, false));
    EXPECT_EQ(line.OpenFailure(), "");
    EXPECT_EQ(line.InputFd(), handed);
    EXPECT_EQ(hookCalls, 0) << "a socket is nobody's terminal";
    EXPECT_EQ(fcntl(e.door, F_GETFL), boardFlags) << "one open file, unchanged";
    EXPECT_TRUE(line.Carrier());

    unsigned char buf[16];
    EXPECT_EQ(line.Read(buf, sizeof buf), 0) << "an empty line never blocks";
    WriteFd(e.caller, fromCaller);
    EXPECT_EQ(ReadLine(line, fromCaller.size()), fromCaller);
    ASSERT_TRUE(line.Write(toCaller));
    EXPECT_EQ(ReadFd(e.caller, toCaller.size()), toCaller);
    // The goodbye is batched: it leaves before the descriptor is closed.
    line.batchOutput = true;
    ASSERT_TRUE(line.Write("bye"));

    line.Close();
    line.Close();
    EXPECT_EQ(ReadFd(e.caller, 3), "bye");
    EXPECT_EQ(fcntl(handed, F_GETFD), -1) << "the door's copy is closed";
    EXPECT_EQ(fcntl(e.door, F_GETFL), boardFlags);
    EXPECT_FALSE(line.Carrier());

    // Nothing was shut down: the board and the caller still talk.
    WriteFd(e.door, "board");
    EXPECT_EQ(ReadFd(e.caller, 5), "board");
    WriteFd(e.caller, "caller");
    EXPECT_EQ(ReadFd(e.door, 6), "caller");
  }
}

TEST(PosixLine, AResetConnectionIsAHangUp) {
  Ends e;
  Connect(Kind::kTcp, e);
  PosixLine line;
  ASSERT_TRUE(Open(Kind::kTcp, e, line, false));
  WriteFd(e.caller, "N");
  EXPECT_EQ(ReadLine(line, 1), "N");
  linger reset = {1, 0};  // closing sends a reset instead of an end of file
  ASSERT_EQ(setsockopt(e.caller, SOL_SOCKET, SO_LINGER, &reset, sizeof reset),
            0);
  close(e.caller);
  e.caller = -1;
  EXPECT_TRUE(HangsUp(line));
  EXPECT_FALSE(line.Write("more"));
}

TEST(PosixLine, TheCallerHangingUpIsNoticed) {
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kPty, Kind::kTcp}) {
    SCOPED_TRACE(Name(kind));
    Ends e;
    Connect(kind, e);
    PosixLine line(e.door, e.out());
    ASSERT_TRUE(Open(kind, e, line, false));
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
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kPty, Kind::kTcp}) {
    SCOPED_TRACE(Name(kind));
    Ends e;
    Connect(kind, e);
    PosixLine line(e.door, e.out());
    ASSERT_TRUE(Open(kind, e, line, false));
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
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kTcp}) {
    SCOPED_TRACE(Name(kind));
    signal(SIGPIPE, SIG_DFL);  // as the board started the door
    Ends e;
    Connect(kind, e);
    PosixLine line(e.door, e.out());
    ASSERT_TRUE(Open(kind, e, line, false));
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
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kPty}) {
    SCOPED_TRACE(Name(kind));
    Ends e;
    Connect(kind, e);
    PosixLine line(e.door, e.out());
    ASSERT_TRUE(line.OpenStdio(true));
    std::string big;
    for (int i = 0; i < 2000000; ++i) big += static_cast<char>(i * 7 % 251);
    std::string got;
    std::thread caller([&] {
      // A slow caller: small reads with pauses.
      while (got.size() < big.size()) {
        std::string part = ReadFd(e.callerReads(), 1);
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
}

// The board's open file stays blocking, and still no write waits past the
// stall: a pipe or terminal nobody reads hangs up like a socket.
TEST(PosixLine, ALineThatTakesNothingCountsAsHungUp) {
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kPty, Kind::kTcp}) {
    SCOPED_TRACE(Name(kind));
    Ends e;
    Connect(kind, e);
    PosixLine line(e.door, e.out());
    ASSERT_TRUE(Open(kind, e, line, false));
    line.stallSeconds = 0.3;  // nobody reads the caller's side
    EXPECT_FALSE(line.Write(std::string(8 << 20, 'x')));
    EXPECT_FALSE(line.Carrier());
    EXPECT_FALSE(line.Write("x"));
  }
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

// A socket caller whose line batches its output until the door waits.
class BatchedSocketLine : public ::testing::Test {
 protected:
  void SetUp() override {
    line.batchOutput = true;
    ASSERT_TRUE(line.OpenStdio(false));
  }
  struct Connected {
    Ends e;
    Connected() { Connect(Kind::kSocket, e); }
  } ends_;  // connected before the line takes its descriptors
  Ends& e = ends_.e;
  PosixLine line{e.door, e.out()};
};

// Batched output: nothing leaves until the door waits (Flush), then all of
// it in order; a large redraw leaves at once; closing sends what is queued.
TEST_F(BatchedSocketLine, BatchedOutputLeavesAtFlushInOrder) {
  ASSERT_TRUE(line.Write("\x1b[2;2H"));
  ASSERT_TRUE(line.Write("card"));
  pollfd p = {e.callerReads(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 50), 0) << "queued bytes went out before the wait";
  ASSERT_TRUE(line.Flush());
  EXPECT_EQ(ReadFd(e.callerReads(), 10), "\x1b[2;2Hcard");

  const std::string big(20000, 'x');
  ASSERT_TRUE(line.Write(big));
  EXPECT_EQ(ReadFd(e.callerReads(), big.size()), big)
      << "16 KiB is the most queued";

  ASSERT_TRUE(line.Write("bye"));
  line.Close();
  EXPECT_EQ(ReadFd(e.callerReads(), 3), "bye");
}

// The caller waits for the picture just drawn: a look that has to ask the
// system sends it first, a look that still stands sends nothing, and the
// wait learns that the bytes have left.
TEST_F(BatchedSocketLine, ALookThatAsksTheSystemSendsTheBatchedBytesFirst) {
  ASSERT_TRUE(line.Write("\x1b[2J"));
  EXPECT_FALSE(line.SentSinceAsked());
  unsigned char buf[8];
  EXPECT_EQ(line.Read(buf, sizeof buf), 0);  // the first look at the line
  const double looked = MonotonicNow();
  EXPECT_FALSE(line.HasQueued());
  EXPECT_EQ(ReadFd(e.callerReads(), 4), "\x1b[2J");
  EXPECT_TRUE(line.SentSinceAsked());
  EXPECT_FALSE(line.SentSinceAsked()) << "told once";

  ASSERT_TRUE(line.Write("card"));
  EXPECT_EQ(line.Read(buf, sizeof buf), 0);  // the looks stand: no call
  EXPECT_TRUE(line.Carrier());
  // (A machine so loaded that the looks ran out meanwhile proves nothing.)
  if (MonotonicNow() - looked < 0.015) {
    EXPECT_TRUE(line.HasQueued());
    pollfd p = {e.callerReads(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "sent by a look that asked nothing";
  }

  // Once the look has run out, a read sends first, then takes the keys.
  WriteFd(e.caller, "3");
  usleep(30000);
  ASSERT_EQ(line.Read(buf, sizeof buf), 1);
  EXPECT_EQ(buf[0], '3');
  EXPECT_EQ(ReadFd(e.callerReads(), 4), "card");
}

// A board's open file is shared with the door: killed at any moment, the
// door must leave it exactly as the board gave it. The line is opened in a
// child that is then killed while it reads, waits and writes.
TEST(PosixLine, AKilledDoorLeavesTheBoardsOpenFileAsItWas) {
  for (Kind kind : {Kind::kSocket, Kind::kPipes, Kind::kPty, Kind::kTcp}) {
    SCOPED_TRACE(Name(kind));
    Ends e;
    Connect(kind, e);
    int inFlags = fcntl(e.door, F_GETFL), outFlags = fcntl(e.out(), F_GETFL);
    ASSERT_EQ(inFlags & O_NONBLOCK, 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PosixLine line(e.door, e.out());
      if (!Open(kind, e, line, true)) std::_Exit(1);
      for (;;) {  // a door at work: reading keys and drawing
        unsigned char buf[64];
        if (line.Read(buf, sizeof buf) < 0) std::_Exit(2);
        line.Write(std::string(64, 'x'));
        usleep(1000);
      }
    }
    EXPECT_GE(ReadFd(e.callerReads(), 64).size(), 64u) << "the door writes";
    WriteFd(e.caller, "key");
    usleep(20000);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the door ended by itself";
    EXPECT_EQ(fcntl(e.door, F_GETFL), inFlags);
    EXPECT_EQ(fcntl(e.out(), F_GETFL), outFlags);
  }
}

}  // namespace
}  // namespace quentar::test
