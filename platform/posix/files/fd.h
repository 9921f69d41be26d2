// A file descriptor owned by a scope, and the whole-buffer reads and writes
// over one. EINTR is retried; any other failure gives its errno.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quentar {

// Closes a descriptor on every way out of a scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now, reporting a failed close (a write-back error).
  int Close() {
    int r = close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_ = -1;
};

// Reads up to n bytes from fd (fewer only at the end of the file); 0 or the
// errno.
int ReadUpTo(int fd, size_t n, std::string& out);

// Writes every byte; 0 or the errno.
int WriteAllOf(int fd, std::string_view bytes);

// Reads one line from fd, a byte at a time so that nothing after it is
// taken (a terminal's answer): `line` without its "\n". False at the end
// of the input (or a failed read) before any byte.
bool ReadLineOf(int fd, std::string& line);

}  // namespace quentar
