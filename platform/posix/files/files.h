// The door's files on POSIX: FileSystem and RecordFile (platform/platform.h
// holds their contract) in the modules of this folder:
//
// - files.h: PosixFileSystem, the file system's calls.
// - record_file.h: the open, locked shared file a pass works on.
// - regular_files.h: opening regular files only, and the shared files locked
//   under the name they were opened by.
// - lock_wait.h: waiting for another node's lock in turn.
// - temporaries.h: the hidden temporaries a file is replaced through.
// - case_lookup.h: the other-case look-up.
// - paths.h: the path algebra.
// - mailer_files.h: the files shared with a mailer that runs as another
//   user, and a secret for the door's user alone.
// - failure.h: errno to the door's codes, and the Status of a failing call.
// - fd.h: the descriptor owner and complete reads and writes.
//
// How PosixFileSystem keeps the contract (boards run the door as root and
// several nodes at once in one directory: no path is trusted to be a plain
// file, and what one node leaves behind is cleaned up by the next):
// - Relative paths are taken from baseDir (the working directory when it is
//   empty). Every call asks the disk: nothing is kept between calls but the
//   real paths of directories (realDirectoryCache_).
// - Regular files are opened without waiting and without taking a
//   controlling terminal, and the descriptor is checked again after the
//   open (regular_files.h); the stat that found the name's spelling is the
//   one looked at before the open.
// - ReplaceFile writes ".NAME.<pid>.<n>.tmp" beside the target (beside the
//   file a link leads to), syncs it, keeps an existing target's
//   permissions, looks at the target again just before the rename, and
//   removes the temporary when anything fails.
// - OpenRecords opens read-write (created 0664 less the umask) and takes a
//   flock, which belongs to the open file, so two opens conflict even
//   within one process; the wait is lock_wait.h's, for lockWaitSeconds_.
// - AppendFile opens with O_APPEND and holds an exclusive flock only for
//   the append (within appendLockSeconds_); a log that is a link is rotated
//   beside the file it leads to, under that file's name with the ending
//   oldPath adds to path's name ("visits.log.1").
// - Identify of a name in no case in a directory that is there: that
//   directory's real path and the name; SameFile compares links followed
//   as far as they go and the existing part of the directory by realpath.
// - ListFiles names only entries that are regular files themselves
//   (lstat); RenameNew is renameat2 with RENAME_NOREPLACE; CreateNew opens
//   with O_CREAT | O_EXCL | O_NOFOLLOW.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace quentar {

// How long AppendFile waits for another node's append (a node holds that
// lock only for one write), and how long OpenRecords waits for a pass of
// another node: the door's error handlers give a conflict the same 10 s in
// all (session/errors.h kRetrySeconds), counting the wait.
inline constexpr double kAppendLockSeconds = 10.0;
inline constexpr double kLockWaitSeconds = 10.0;

class PosixFileSystem : public FileSystem {
 public:
  // Relative paths are taken from baseDir (the working directory when
  // empty).
  explicit PosixFileSystem(std::string baseDir = "");
  // True when something other than a directory is there, in any letter
  // case.
  bool Exists(const std::string& path) override;
  Status ReadLines(const std::string& path, size_t maxLines,
                   std::vector<std::string>& lines) override;
  Status ReadBytes(const std::string& path, size_t n,
                   std::string& out) override;
  Status WriteFile(const std::string& path, std::string_view bytes) override;
  Status ReplaceFile(const std::string& path, std::string_view bytes) override;
  Status AppendFile(const std::string& path, std::string_view bytes,
                    size_t limit, const std::string& oldPath,
                    const std::vector<std::string>& keepOut) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  FileIdentity Identify(const std::string& path) override;
  Status OpenRecords(const std::string& path, LockMode mode,
                     std::unique_ptr<RecordFile>& out) override;
  Status TryOpenRecords(const std::string& path, LockMode mode,
                        std::unique_ptr<RecordFile>& out) override;
  Status ListFiles(const std::string& dir,
                   std::vector<std::string>& names) override;
  Status RemoveFile(const std::string& path) override;
  Status RenameNew(const std::string& from, const std::string& to) override;
  Status CreateNew(const std::string& path, std::string_view bytes) override;
  // platform/posix/files/mailer_files.h.
  Status CreateForMailer(const std::string& path,
                         std::string_view bytes) override;
  Status AppendForMailer(const std::string& path,
                         std::string_view bytes) override;
  Status ReadReceived(const std::string& path, size_t most,
                      std::string& out) override;
  Status CreatePrivate(const std::string& path,
                       std::string_view bytes) override;
  // The path as given (against baseDir), or the existing file of the same
  // name in another letter case; the path as given when neither exists.
  std::string Resolve(const std::string& path) const;

  // How long AppendFile waits for the lock (kAppendLockSeconds unless
  // changed; tests shorten it).
  void set_append_lock_seconds(double seconds) { appendLockSeconds_ = seconds; }
  // How long OpenRecords waits for the lock (kLockWaitSeconds unless
  // changed; 0 only tries, for tests whose clock is not the real one).
  void set_lock_wait_seconds(double seconds) { lockWaitSeconds_ = seconds; }

 private:
  // The path as SameFile compares it when the files are not both there.
  std::string Comparable(const std::string& path) const;
  // OpenRecords waiting for the lock until `waitSeconds` have passed.
  Status OpenRecordsWithin(const std::string& path, LockMode mode,
                           double waitSeconds,
                           std::unique_ptr<RecordFile>& out);
  // The real path of the directory `dir` whose stat is `st`, from
  // realDirectoryCache_.
  const std::string& RealDirectory(const std::string& dir,
                                   const struct stat& st);

  std::string baseDir_;
  // The real path of each directory a missing file's identity was taken
  // in, the first one found for that directory, kept for the file
  // system's life: the text is only ever compared, never opened, and the
  // same directory must give the same text, even if it is moved.
  std::map<std::pair<dev_t, ino_t>, std::string> realDirectoryCache_;
  double appendLockSeconds_ = kAppendLockSeconds;
  double lockWaitSeconds_ = kLockWaitSeconds;
};

}  // namespace quentar
