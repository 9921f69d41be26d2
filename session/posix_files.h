// The file system on POSIX: flock for the user file, rename for the
// bulletins, and the one place where errno becomes a door error code.
#pragma once

#include <string>

#include "session/platform.h"

namespace quentar {

// no such file 53; no such directory 76; permission denied or read-only 70;
// a lock held elsewhere 70; a directory for a file 75; bad or too long name
// 64; disk full 61; too many open files 67; any other error 57.
ErrorCode ErrorCodeForErrno(int errnoValue);

class PosixFileSystem : public FileSystem {
 public:
  // Relative paths are taken from baseDir (the working directory when
  // empty).
  explicit PosixFileSystem(std::string baseDir = "");
  bool Exists(const std::string& path) override;
  ErrorCode ReadLines(const std::string& path, size_t maxLines,
                      std::vector<std::string>& lines) override;
  ErrorCode ReadBytes(const std::string& path, size_t n,
                      std::string& out) override;
  ErrorCode WriteFile(const std::string& path, std::string_view bytes) override;
  ErrorCode ReplaceFile(const std::string& path,
                        std::string_view bytes) override;
  ErrorCode OpenRecords(const std::string& path, LockMode mode,
                        std::unique_ptr<RecordFile>& out) override;

  // The path as given (against baseDir), or the existing file of the same
  // name in another letter case; the path as given when neither exists.
  std::string Resolve(const std::string& path) const;

 private:
  std::string baseDir_;
};

}  // namespace quentar
