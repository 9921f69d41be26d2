#include "platform/posix/files/failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/posix/files/paths.h"

namespace quentar {

ErrorCode ErrorCodeForErrno(int errnoValue) {
  switch (errnoValue) {
    case 0: return 0;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermission;
    case EWOULDBLOCK:  // a lock held by another node
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
      return kErrPermission;
    case EISDIR: return kErrAccess;
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileName;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    default: return kErrDeviceIo;
  }
}

// The door's code for a failed call on `path`. POSIX reports a missing
// directory on the way as ENOENT, like a missing file; the door tells the
// two apart ("path not found").
ErrorCode CodeFor(int err, const std::string& path) {
  if (err == ENOENT) {
    struct stat st;
    std::string parent = ParentOf(path);
    if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return kErrPathNotFound;
    }
  }
  return ErrorCodeForErrno(err);
}

Status FailedWith(std::string_view doing, const std::string& path,
                  std::string_view why, ErrorCode code) {
  std::string text(doing);
  text += " ";
  text += Absolute(path);
  text += ": ";
  text += why;
  return Status::Failure(code, std::move(text));
}

// A refused permission also says what needs the access: the file, or the
// directory when the file is not there yet.
Status Failed(std::string_view doing, const std::string& path, int err) {
  Status failure = FailedWith(doing, path, std::system_category().message(err),
                              CodeFor(err, path));
  if (err != EACCES && err != EPERM && err != EROFS) return failure;
  struct stat st;
  const bool there = lstat(path.c_str(), &st) == 0;
  Denial denial;
  denial.kind =
      err == EROFS ? Denial::Kind::kReadOnly : Denial::Kind::kPermission;
  denial.path = Absolute(there ? path : ParentOf(path));
  denial.reading = doing == "reading";
  return Status::Failure(failure.code(), failure.message(), std::move(denial));
}

}  // namespace quentar
