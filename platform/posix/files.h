// The file system on POSIX, and the one place where errno becomes a door
// error code.
//
// - Relative paths are taken from baseDir (the working directory when it is
//   empty); absolute paths are used as they are.
// - Reading (Exists, ReadLines, ReadBytes) and OpenRecords of a file that
//   exists: when there is no file under the exact name, the same name in
//   another letter case in the same directory is used (files come from
//   case-blind systems; the first such name in byte order when there are
//   several). A file that is created keeps the name as given.
// - ReadLines: a line ends at CR LF, LF or CR; a last line without an end
//   counts; the bytes are kept as they are (CP437).
// - WriteFile creates or truncates (the error log). ReplaceFile writes a
//   hidden temporary beside the target, syncs it and renames it over the
//   target, so that a board showing the file sees the old one or the new
//   one, never half of one; an existing target's permissions are kept, and
//   the temporary is removed when anything fails.
// - OpenRecords opens read-write, creating the file (0664 less the umask),
//   and takes a flock without waiting: shared or exclusive. flock belongs to
//   the open file, so two opens conflict even within one process. A lock
//   held elsewhere gives 70 at once: the door's error handler retries.
//   Destroying the RecordFile closes the file and releases the lock.
// - RecordFile: reads are complete or give 62 (with what was there); a
//   negative offset gives 5.
// - Errors: ErrorCodeForErrno, except that a missing directory on the way,
//   which POSIX reports like a missing file, gives 76.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quentar {

// no such file (ENOENT) 53; no such directory (ENOTDIR) 76; permission
// denied or read-only (EACCES, EPERM, EROFS) 70; a lock held elsewhere
// (EWOULDBLOCK) 70; a directory for a file (EISDIR) 75; bad or too long name
// (EINVAL, ENAMETOOLONG) 64; disk full (ENOSPC, EDQUOT) 61; too many open
// files (EMFILE, ENFILE) 67; any other error 57. 0 gives 0.
ErrorCode ErrorCodeForErrno(int errnoValue);

class PosixFileSystem : public FileSystem {
 public:
  // Relative paths are taken from baseDir (the working directory when
  // empty).
  explicit PosixFileSystem(std::string baseDir = "");
  // True when a file (not a directory) is there, in any letter case.
  bool Exists(const std::string& path) override;
  ErrorCode ReadLines(const std::string& path, size_t maxLines,
                      std::vector<std::string>& lines) override;
  ErrorCode ReadBytes(const std::string& path, size_t n,
                      std::string& out) override;
  ErrorCode WriteFile(const std::string& path, std::string_view bytes) override;
  ErrorCode ReplaceFile(const std::string& path,
                        std::string_view bytes) override;
  ErrorCode AppendFile(const std::string& path, std::string_view bytes,
                       size_t limit, const std::string& oldPath) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  std::string TakeFailure() override;
  ErrorCode OpenRecords(const std::string& path, LockMode mode,
                        std::unique_ptr<RecordFile>& out) override;

  // The path as given (against baseDir), or the existing file of the same
  // name in another letter case; the path as given when neither exists.
  std::string Resolve(const std::string& path) const;

 private:
  std::string baseDir_;
  std::string failure_;  // the last failing call, for TakeFailure
};

}  // namespace quentar
