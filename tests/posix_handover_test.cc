// What the board handed over, on the real system: the states of an
// inherited socket, and a line that closes only once the caller's side has
// taken its last bytes.
#include "platform/posix/handover.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/posix/clock.h"
#include "platform/posix/line.h"

namespace quentar::test {
namespace {

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// A listener on loopback and a connection to it: the board's accepted end
// and the caller's end.
struct Loopback {
  Fd listener{socket(AF_INET, SOCK_STREAM, 0)};
  Fd caller, board;
  Loopback() {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    bind(listener.fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    listen(listener.fd, 1);
    getsockname(listener.fd, reinterpret_cast<sockaddr*>(&at), &size);
    caller.fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(caller.fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    board.fd = accept(listener.fd, nullptr, nullptr);
  }
  void Reset() {
    linger reset = {1, 0};
    setsockopt(caller.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    caller.Close();
    usleep(20000);
  }
};

TEST(HandedSocket, ACallerGoneBeforeTheDoorIsTellsApartFromNoConnection) {
  struct Case {
    const char* what;
    HandedSocket state;
    const char* why;  // for kUnusable
  } cases[] = {
      {"connected", HandedSocket::kConnected, ""},
      {"reset by the caller", HandedSocket::kPeerGone, ""},
      {"reset, looked at twice", HandedSocket::kPeerGone, ""},
      {"closed by the caller", HandedSocket::kConnected, ""},
      {"listening", HandedSocket::kUnusable,
       "is a socket that is not connected"},
      {"never connected", HandedSocket::kUnusable,
       "is a socket that is not connected"},
      {"a datagram socket", HandedSocket::kUnusable,
       "is a socket that is not a stream (TCP) socket"},
      {"a pipe", HandedSocket::kUnusable, "is a pipe, not a socket"},
      {"not open", HandedSocket::kUnusable, "is not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    Loopback net;
    Fd other;
    int pipeFds[2] = {-1, -1};
    int fd = net.board.fd;
    if (what.rfind("reset", 0) == 0) net.Reset();
    if (what == "reset, looked at twice") LookAtHandedSocket(fd, nullptr);
    if (what == "closed by the caller") net.caller.Close();
    if (what == "listening") fd = net.listener.fd;
    if (what == "never connected")
      fd = other.fd = socket(AF_INET, SOCK_STREAM, 0);
    if (what == "a datagram socket")
      fd = other.fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (what == "a pipe") {
      ASSERT_EQ(pipe(pipeFds), 0);
      fd = other.fd = pipeFds[0];
    }
    if (what == "not open") fd = 999;
    std::string why = "untouched";
    EXPECT_EQ(LookAtHandedSocket(fd, &why), c.state);
    const std::string expected =
        c.state == HandedSocket::kUnusable
            ? "descriptor " + std::to_string(fd) + " " + c.why
            : "";
    EXPECT_EQ(why, expected);
    if (pipeFds[1] >= 0) close(pipeFds[1]);
  }
}

// A socket whose caller reset it is taken as a line that has hung up, never
// refused; a board's listening socket is refused.
TEST(HandedSocket, TheLineTakesAGoneCallerAsAHangUp) {
  Loopback net;
  net.Reset();
  PosixLine line;
  EXPECT_TRUE(line.IsConnection(net.board.fd));
  ASSERT_TRUE(line.OpenInherited(dup(net.board.fd),
                                 LineDevice::Inherited::kSocket, false));
  EXPECT_FALSE(line.Carrier());
  unsigned char byte = 0;
  EXPECT_EQ(line.Read(&byte, 1), -1);
  line.Close();
  EXPECT_FALSE(line.IsConnection(net.listener.fd));
  EXPECT_FALSE(line.OpenInherited(net.listener.fd,
                                  LineDevice::Inherited::kSocket, false));
}

// The line is closed only once the caller's side has read what the door
// wrote last (a board that stops reading when the door exits loses
// nothing), and a caller who never reads holds the door about a second.
TEST(LineDrain, CloseWaitsUntilTheCallerHasTakenTheLastBytes) {
  for (bool pipes : {false, true}) {
    SCOPED_TRACE(pipes ? "pipes" : "a socket pair");
    for (bool reads : {true, false}) {
      SCOPED_TRACE(reads ? "the caller reads late" : "the caller never reads");
      int a[2], b[2];
      if (pipes) {
        ASSERT_EQ(pipe(a), 0);  // caller to door
        ASSERT_EQ(pipe(b), 0);  // door to caller
      } else {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, a), 0);
        b[0] = dup(a[0]);
        b[1] = dup(a[1]);
      }
      Fd doorIn(pipes ? a[0] : a[1]), doorOut(b[1]);
      Fd callerOut(pipes ? a[1] : a[0]), callerIn(b[0]);
      PosixLine line(doorIn.fd, doorOut.fd);
      ASSERT_TRUE(line.OpenStdio(false));
      const std::string goodbye(3000, 'G');
      ASSERT_TRUE(line.Write(goodbye));
      std::atomic<size_t> taken{0};
      std::thread caller([&] {
        if (!reads) return;
        usleep(200000);
        char buffer[4096];
        while (taken < goodbye.size()) {
          ssize_t n = read(callerIn.fd, buffer, sizeof buffer);
          if (n <= 0) break;
          taken += static_cast<size_t>(n);
        }
      });
      const double start = MonotonicNow();
      line.Close();
      const double waited = MonotonicNow() - start;
      caller.join();
      // Held until the caller had read, which was not before 0.2 s; or for
      // the bound when it never does.
      EXPECT_GE(waited, reads ? 0.19 : 0.9);
      EXPECT_LT(waited, 3.0);
      if (reads) {
        EXPECT_EQ(taken.load(), goodbye.size());
      }
    }
  }
}

}  // namespace
}  // namespace quentar::test
