#include "platform/posix/files/regular_files.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/posix/clock.h"
#include "platform/posix/files/lock_wait.h"

namespace quentar {

Status OpenRegular(const std::string& path, int flags, std::string_view doing,
                   Fd& out, struct stat* opened, const PathStat* before) {
  PathStat asked;
  if (before == nullptr) {
    if (stat(path.c_str(), &asked.st) != 0) asked.err = errno;
    before = &asked;
  }
  if (before->err == 0) {
    if (!S_ISREG(before->st.st_mode)) {
      return FailedWith(doing, path, kNotRegular, kErrBadFileMode);
    }
  } else if (before->err != ENOENT || (flags & O_CREAT) == 0) {
    return Failed(doing, path, before->err);
  }
  out.Reset(
      open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664));
  if (out.get() < 0) {
    if (errno == EISDIR || errno == ENXIO) {  // replaced meanwhile
      return FailedWith(doing, path, kNotRegular, kErrBadFileMode);
    }
    return Failed(doing, path, errno);
  }
  struct stat st;
  if (fstat(out.get(), &st) != 0) return Failed(doing, path, errno);
  if (!S_ISREG(st.st_mode)) {
    out.Reset(-1);
    return FailedWith(doing, path, kNotRegular, kErrBadFileMode);
  }
  if (opened != nullptr) *opened = st;
  // O_NONBLOCK stays: a regular file's reads and writes never wait for it,
  // and under the mandatory locks of an old kernel, the one case where it
  // counts, a read or write that would wait fails with EAGAIN, the sharing
  // conflict (70) the error handlers retry.
  return {};
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Status LockNamed(const std::string& path, int flags, int how, double deadline,
                 std::string_view doing, Fd& out, struct stat& held,
                 const PathStat* before) {
  for (;;) {
    struct stat opened {};
    if (Status s = OpenRegular(path, flags, doing, out, &opened, before);
        !s.ok()) {
      return s;
    }
    before = nullptr;  // an open again asks again
    const int err = LockWithin(out.get(), how, deadline);
    if (err == EWOULDBLOCK) {
      out.Reset(-1);
      return FailedWith("locking", path, kHeldElsewhere, kErrPermission);
    }
    if (err != 0) {
      out.Reset(-1);
      return Failed("locking", path, err);
    }
    if (stat(path.c_str(), &held) == 0 && SameInode(held, opened)) return {};
    out.Reset(-1);
    if (MonotonicNow() >= deadline) {
      return FailedWith("locking", path, kHeldElsewhere, kErrPermission);
    }
  }
}

}  // namespace quentar
