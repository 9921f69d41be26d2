/*
 * Loops over read and write, since one call may move fewer bytes than asked, carrying on until the
 * work is done, the input ends or a call fails.
 */
#include "platform/posix/files/fd.h"

#include <algorithm>
#include <cerrno>

namespace quentar {

int ReadUpTo(int fd, size_t n, std::string& out) {
  out.clear();
  char buffer[8192];
  while (out.size() < n) {
    // Never asks past n: for n = 10000, a full first read leaves 1808 for the next.
    size_t want = std::min(sizeof buffer, n - out.size());
    ssize_t got = read(fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return 0;
}

int WriteAllOf(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

bool ReadLineOf(int fd, std::string& line) {
  line.clear();
  for (;;) {
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // A last line without its newline still counts, even when a failed read cut it short.
    if (got <= 0) return !line.empty();
    if (c == '\n') return true;
    line += c;
  }
}

}  // namespace quentar
