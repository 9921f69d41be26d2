// The file system on POSIX. Boards run the door as root and run several nodes
// at once in one directory: no path is trusted to be a plain file, and what one
// node leaves behind is cleaned up by the next.
//
// - Relative paths are taken from baseDir (the working directory when it is
//   empty); absolute paths are used as they are.
// - Reading (Exists, ReadLines, ReadBytes) and OpenRecords of a file that
//   exists: when there is no file under the exact name, the same name in
//   another letter case in the same directory is used (files come from
//   case-blind systems; the first such name in byte order when there are
//   several). A file that is created keeps the name as given.
// - Regular files only: ReadLines, ReadBytes, OpenRecords and AppendFile
//   refuse a path that leads (itself or through symbolic links) to anything
//   else, a device, a FIFO, a socket or a directory, with 54 before opening
//   it, so /dev/zero is not read to the end, a FIFO without a writer does
//   not hold the door, a terminal is not disturbed and a save never
//   "succeeds" into /dev/null. Opens do not wait and take no controlling
//   terminal; the open descriptor is checked again. Exists still says true
//   for such a path (not for a directory), so that the reader gets the 54.
// - ReadLines: a line ends at CR LF, LF or CR; a last line without an end
//   counts; the bytes are kept as they are (CP437). Reading stops once
//   maxLines lines are complete. A line keeps at most kMostLineBytes bytes;
//   the rest of it is read past without being kept, so a file of one
//   endless line costs time, never memory.
// - WriteFile creates or truncates (the error log).
// - ReplaceFile writes a hidden temporary ".NAME.<pid>.<n>.tmp" beside the
//   target, syncs it and renames it over the target, so that a board
//   showing the file sees the old one or the new one, never half of one; an
//   existing target's permissions are kept, and the temporary is removed
//   when anything fails. A target that is a symbolic link is followed to
//   the end of its chain (a dangling link names the file to create): that
//   file is replaced, with the temporary in its own directory, and the link
//   stays. A final target that exists and is not a regular file gives 54
//   and nothing is written (it is looked at again just before the rename).
//   Before writing, the temporaries of that same target left by a door that
//   was killed are removed (platform/posix/temporaries.h).
// - OpenRecords opens read-write, creating the file (0664 less the umask),
//   and takes a flock, shared or exclusive. flock belongs to the open file,
//   so two opens conflict even within one process. A lock held elsewhere is
//   waited for in turn (platform/posix/lock_wait.h: asleep in the kernel's
//   wait, so the lock is taken the moment it is free, and a node that
//   locks pass after pass lets a waiting one in between) for at most
//   lock_wait_seconds (kLockWaitSeconds), then gives 70. Once the lock is
//   taken, the path must still name the file locked: when another node
//   renamed a new file over it, removed it or rotated it meanwhile, the
//   path is opened again (LockNamed, used by every lock of the door).
//   Destroying the RecordFile closes the file and releases the lock; it
//   must not outlive the file system that opened it.
// - RecordFile: platform/posix/record_file.h.
// - AppendFile opens with O_APPEND (created 0664 less the umask; a link is
//   followed) and holds an exclusive flock of the file only for the
//   append, taken as OpenRecords takes one, within append_lock_seconds
//   (kAppendLockSeconds; then 70). A file that is, once open, one of
//   `keepOut` (the door's other files, through a link made after the
//   start-up check) gets nothing: 54. Under the lock: when the file has
//   reached `limit` bytes it is renamed over oldPath and a new file is
//   started; a log that is a link is rotated beside the file it leads to
//   instead (that file's name with the ending oldPath adds to path's name,
//   "visits.log.1"), so that it never moves into the door's directory nor
//   across file systems. While the rotation cannot be done (oldPath not a
//   regular file, one of keepOut, or the rename failing), nothing is
//   appended: 71, the failure saying why. A node that waited for another's
//   rotation appends to the new file and does not rotate again. The bytes
//   go in one write. A limit of 0 or an empty oldPath: no rotation.
// - The other-case look-up lists a directory once and keeps its names
//   while the directory shows no change (platform/posix/case_lookup.h says
//   why that is safe); the stat that finds a name is the one OpenRegular
//   goes by before the open.
// - Identify: one stat for a file there under its exact name; the
//   other-case look-up otherwise. For a name in no case in a directory
//   that is there: that directory's real path, found once a run for each
//   directory (by device and inode: the text is only compared, never
//   opened, and the same directory gives the same text even if it moves),
//   and the name; the tidied path (below) in any other case.
// - SameFile: SameIdentity of the two Identify results. When both exist
//   (Resolve: links, another letter case), the same device and inode. When
//   neither does, the paths made absolute, links
//   followed as far as they go, ".", ".." and repeated slashes removed and
//   the existing part of the directory resolved by realpath, are compared,
//   the final name without regard to letter case (the door looks every
//   name up case-blind).
// - Failures: every failing call (of the RecordFiles too) gives a Status
//   whose message says what it was doing, the absolute path and the
//   reason, e.g. "reading /x/quentar.cfg: No such file or directory",
//   "opening /x/QUENTAR.USR: Not a regular file", "locking /x/QUENTAR.USR:
//   held by another node", "renaming /x/.H.ANS.7.1.tmp over /x/H.ANS:
//   Permission denied". The verbs: reading, writing, replacing, renaming
//   ... over, opening, locking, appending to, syncing. The implementation
//   notes the failure as it happens; the public call hands the note out in
//   its Status (Reported, platform/posix/failure.h).
// - ListFiles reads the directory without following anything: only the
//   entries that are regular files themselves (lstat) are named. RemoveFile
//   unlinks the name. RenameNew is renameat2 with RENAME_NOREPLACE, so an
//   existing target gives 55 and stays. CreateNew opens with O_CREAT |
//   O_EXCL (a link there counts as existing: 55), 0664 less the umask.
// - Errors: ErrorCodeForErrno, except that a missing directory on the way,
//   which POSIX reports like a missing file, gives 76
//   (platform/posix/failure.h). EACCES, EPERM and EROFS give 70 like a lock
//   held elsewhere, but the Status's denial tells them apart: no wait
//   mends a permission.
// - The pieces: platform/posix/paths.h (the path algebra), fd.h (the
//   descriptor owner), regular_files.h (opening and locking),
//   temporaries.h, record_file.h, failure.h (errno and the notes).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/case_lookup.h"
#include "platform/posix/failure.h"
#include "platform/posix/mailer_files.h"
#include "platform/posix/paths.h"
#include "platform/posix/recent_looks.h"
#include "platform/posix/tty_listing.h"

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
                   std::vector<std::string>& lines) override {
    return Reported(failure_, ReadLinesNoting(path, maxLines, lines));
  }
  Status ReadBytes(const std::string& path, size_t n,
                   std::string& out) override {
    return Reported(failure_, ReadBytesNoting(path, n, out));
  }
  Status WriteFile(const std::string& path, std::string_view bytes) override {
    recent_.ForgetAll();
    return Reported(failure_, WriteFileNoting(path, bytes));
  }
  Status ReplaceFile(const std::string& path, std::string_view bytes) override {
    recent_.ForgetAll();
    return Reported(failure_, ReplaceFileNoting(path, bytes));
  }
  Status AppendFile(const std::string& path, std::string_view bytes,
                    size_t limit, const std::string& oldPath,
                    const std::vector<std::string>& keepOut) override {
    recent_.ForgetAll();
    return Reported(failure_,
                    AppendFileNoting(path, bytes, limit, oldPath, keepOut));
  }
  bool SameFile(const std::string& a, const std::string& b) override;
  FileIdentity Identify(const std::string& path) override;
  // Within one batch of the other-case look-up.
  std::vector<FileIdentity> IdentifyEach(
      const std::vector<std::string>& paths) override;
  // Forgets the looks at that path: the pass may make it, and writes it.
  Status OpenRecords(const std::string& path, LockMode mode,
                     std::unique_ptr<RecordFile>& out) override {
    return Reported(failure_, OpenRecordsNoting(path, mode, out));
  }
  Status TryOpenRecords(const std::string& path, LockMode mode,
                        std::unique_ptr<RecordFile>& out) override {
    const double wait = lockWaitSeconds_;
    lockWaitSeconds_ = 0;  // one try
    const ErrorCode code = OpenRecordsNoting(path, mode, out);
    lockWaitSeconds_ = wait;
    return Reported(failure_, code);
  }
  Status ListFiles(const std::string& dir,
                   std::vector<std::string>& names) override {
    return Reported(failure_, ListFilesNoting(dir, names));
  }
  Status RemoveFile(const std::string& path) override {
    recent_.ForgetAll();
    return Reported(failure_, RemoveFileNoting(path));
  }
  Status RenameNew(const std::string& from, const std::string& to) override {
    recent_.ForgetAll();
    return Reported(failure_, RenameNewNoting(from, to));
  }
  Status CreateNew(const std::string& path, std::string_view bytes) override {
    recent_.ForgetAll();
    return Reported(failure_, CreateNewNoting(path, bytes));
  }
  // platform/posix/mailer_files.h.
  Status CreateForMailer(const std::string& path,
                         std::string_view bytes) override {
    recent_.ForgetAll();
    return Reported(failure_, CreateForMailerNoting(Joined(baseDir_, path),
                                                    bytes, failure_));
  }
  Status AppendForMailer(const std::string& path,
                         std::string_view bytes) override {
    recent_.ForgetAll();
    return Reported(failure_, AppendForMailerNoting(Joined(baseDir_, path),
                                                    bytes, failure_));
  }
  Status ReadReceived(const std::string& path, size_t most,
                      std::string& out) override {
    return Reported(failure_, ReadReceivedNoting(Joined(baseDir_, path), most,
                                                 out, failure_));
  }
  Status CreatePrivate(const std::string& path,
                       std::string_view bytes) override {
    recent_.ForgetAll();
    return Reported(
        failure_, CreatePrivateNoting(Joined(baseDir_, path), bytes, failure_));
  }
  // Resolves the name as the readers do; readable and writable by
  // faccessat with the effective ids. A directory on the way that cannot
  // be searched makes the path missing, with the system's reason.
  PathFacts LookAt(const std::string& path) override;
  // open(O_RDWR | O_NONBLOCK | O_NOCTTY), then close.
  Status ProbeDevice(const std::string& path) override {
    return Reported(failure_, ProbeDeviceNoting(path));
  }
  Identity RunningAs() override;
  std::string GroupNameOf(int64_t groupId) override;
  // From the kernel's list under sysTtyDir (platform/posix/tty_listing.h).
  std::string SerialDeviceAt(int ioAddress) override;
  std::string sysTtyDir = kSysTtyDir;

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
  // The real path of the directory `dir` whose stat is `st`, the first
  // one found for that directory in this run ("" when realpath fails).
  // Kept because the text is only ever compared, never opened: the same
  // directory must give the same text, and does, even if it is moved.
  const std::string& RealDirectory(const std::string& dir,
                                   const struct stat& st);

  // The operations as the implementation makes them: the door's code, with
  // what failed noted in failure_ until the public call above hands it out.
  ErrorCode ReadLinesNoting(const std::string& path, size_t maxLines,
                            std::vector<std::string>& lines);
  ErrorCode ReadBytesNoting(const std::string& path, size_t n,
                            std::string& out);
  ErrorCode WriteFileNoting(const std::string& path, std::string_view bytes);
  ErrorCode ReplaceFileNoting(const std::string& path, std::string_view bytes);
  ErrorCode AppendFileNoting(const std::string& path, std::string_view bytes,
                             size_t limit, const std::string& oldPath,
                             const std::vector<std::string>& keepOut);
  ErrorCode OpenRecordsNoting(const std::string& path, LockMode mode,
                              std::unique_ptr<RecordFile>& out);
  ErrorCode ListFilesNoting(const std::string& dir,
                            std::vector<std::string>& names);
  ErrorCode RemoveFileNoting(const std::string& path);
  ErrorCode RenameNewNoting(const std::string& from, const std::string& to);
  ErrorCode CreateNewNoting(const std::string& path, std::string_view bytes);
  ErrorCode ProbeDeviceNoting(const std::string& path);

  // The spelling and stat of a path for a look or a read: a recent look's
  // when one stands (platform/posix/recent_looks.h), else asked and kept.
  Found LookUp(const std::string& joined);

  // The working directory, asked of the system once (the door never
  // changes it); "" when it cannot be known.
  const std::string& WorkingDirectoryOnce();

  std::string baseDir_;
  std::string workingDir_;
  bool workingDirAsked_ = false;
  mutable CaseLookup names_;  // platform/posix/case_lookup.h
  RecentLooks recent_;
  std::map<std::pair<dev_t, ino_t>, std::string> realDirectories_;
  FailureNote failure_;  // the failure of the call under way
  double appendLockSeconds_ = kAppendLockSeconds;
  double lockWaitSeconds_ = kLockWaitSeconds;
};

}  // namespace quentar
