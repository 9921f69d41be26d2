#include "platform/posix/handover.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/clock.h"

namespace quentar {
namespace {

std::string Descriptor(int fd) { return "descriptor " + std::to_string(fd); }

HandedSocket Unusable(std::string* whyNot, std::string text) {
  if (whyNot != nullptr) *whyNot = std::move(text);
  return HandedSocket::kUnusable;
}

HandedSocket SystemSays(std::string* whyNot, int fd) {
  return Unusable(whyNot, Descriptor(fd) + ": " + std::strerror(errno));
}

// What a descriptor that is no socket is, as a sysop would name it.
std::string WhatItIs(int fd, const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISCHR(st.st_mode)) {
    return isatty(fd) != 0 ? "a terminal" : "a character device";
  }
  if (S_ISBLK(st.st_mode)) return "a block device";
  return "another kind of file";
}

// A stream socket without a peer: one whose connection has ended reads as
// the end (0) or the reset; one never connected (or listening) says ENOTCONN.
// The peek takes no byte.
bool ConnectionEnded(int fd) {
  char byte = 0;
  ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n == 0) return true;
  return n < 0 && (errno == ECONNRESET || errno == EPIPE ||
                   errno == ETIMEDOUT || errno == ECONNABORTED);
}

// The slave side of a Unix98 pseudo-terminal (/dev/pts/N).
bool IsPseudoTerminal(const struct stat& st) {
  unsigned kind = major(st.st_rdev);
  return kind >= 136 && kind <= 143;
}

constexpr double kLookSeconds = 0.01;

}  // namespace

bool CachedStandardInputStat(struct stat& st) {
  struct Asked {
    bool open = false;
    struct stat st {};
  };
  static const Asked cache = [] {
    Asked a;
    a.open = fstat(STDIN_FILENO, &a.st) == 0;
    return a;
  }();
  st = cache.st;
  return cache.open;
}

HandedSocket LookAtHandedSocket(int fd, std::string* whyNot) {
  if (whyNot != nullptr) whyNot->clear();
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
    return Unusable(whyNot, Descriptor(fd) + " is not open");
  }
  struct stat st;
  if (fstat(fd, &st) != 0) return SystemSays(whyNot, fd);
  if (!S_ISSOCK(st.st_mode)) {
    return Unusable(
        whyNot, Descriptor(fd) + " is " + WhatItIs(fd, st) + ", not a socket");
  }
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
    return SystemSays(whyNot, fd);
  }
  if (type != SOCK_STREAM) {
    return Unusable(whyNot, Descriptor(fd) +
                                " is a socket that is not a stream (TCP) "
                                "socket");
  }
  sockaddr_storage peer{};
  socklen_t peerSize = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0) {
    return HandedSocket::kConnected;
  }
  if (errno != ENOTCONN) return SystemSays(whyNot, fd);
  // A reset takes the peer away at once; a socket that never had one (a
  // listening socket among them) is the board's mistake.
  if (ConnectionEnded(fd)) return HandedSocket::kPeerGone;
  return Unusable(whyNot,
                  Descriptor(fd) + " is a socket that is not connected");
}

int UnsentBytes(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  int count = 0;
  if (S_ISSOCK(st.st_mode)) {
    return ioctl(fd, SIOCOUTQ, &count) == 0 ? count : -1;
  }
  if (S_ISFIFO(st.st_mode)) {
    return ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
  }
  if (S_ISCHR(st.st_mode) && isatty(fd)) {
    // A pseudo-terminal's queue is its reader's, which this side cannot
    // see: its own output queue always shows empty.
    if (IsPseudoTerminal(st)) return -1;
    return ioctl(fd, TIOCOUTQ, &count) == 0 ? count : -1;
  }
  return -1;
}

void WaitUntilTaken(int fd, double maxSeconds, double lingerUntil,
                    const std::function<bool()>& stop) {
  if (fd < 0 || maxSeconds <= 0) return;
  const double start = MonotonicNow();
  const bool measured = UnsentBytes(fd) >= 0;
  const bool terminal = isatty(fd) != 0;
  if (!measured && !terminal) return;
  double until = start + maxSeconds;
  if (!measured) until = std::min(until, lingerUntil);
  for (;;) {
    if (measured && UnsentBytes(fd) <= 0) return;
    double now = MonotonicNow();
    if (now >= until || (stop && stop())) return;
    pollfd p = {fd, 0, 0};
    int ms = static_cast<int>(std::min(kLookSeconds, until - now) * 1000) + 1;
    if (poll(&p, 1, ms) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      return;  // nobody is left to take them
    }
  }
}

}  // namespace quentar
