#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/posix/clock.h"
#include "platform/posix/lock_wait.h"
#include "text/lines.h"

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

namespace {

constexpr char kNotRegular[] = "Not a regular file";
constexpr char kHeldElsewhere[] = "held by another node";

// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int kMostLinkHops = 40;

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A relative path taken from baseDir; an absolute one as it is.
std::string Joined(const std::string& baseDir, const std::string& path) {
  if (baseDir.empty() || path.empty() || path[0] == '/') return path;
  return baseDir + "/" + path;
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` in the directory of `path`, without a "./" for a bare name.
std::string Beside(const std::string& path, const std::string& name) {
  if (path.find('/') == std::string::npos) return name;
  return ParentOf(path) + "/" + name;
}

std::string WorkingDirectory() {
  std::string dir(PATH_MAX, '\0');
  if (getcwd(dir.data(), dir.size()) == nullptr) return ".";
  dir.resize(dir.find('\0'));
  return dir;
}

// The path against the working directory, for the error log and for
// comparisons.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd = WorkingDirectory();
  return (cwd == "/" ? "" : cwd) + "/" + path;
}

// "/a/./b//c/../d" as "/a/b/d", by the text alone; ".." at the root stays
// there.
std::string Tidied(const std::string& absolute) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= absolute.size()) {
    size_t slash = absolute.find('/', at);
    if (slash == std::string::npos) slash = absolute.size();
    std::string part = absolute.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string tidy;
  for (const std::string& part : parts) tidy += "/" + part;
  return tidy.empty() ? "/" : tidy;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string text = real;
  free(real);  // realpath's own buffer
  return text;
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

// Records in `slot` what failed, on which file and why, and returns `code`.
ErrorCode Note(FailureNote& slot, std::string_view doing,
               const std::string& path, std::string_view why, ErrorCode code) {
  slot.text.assign(doing);
  slot.text += " ";
  slot.text += Absolute(path);
  slot.text += ": ";
  slot.text += why;
  slot.denial = Denial{};
  return code;
}

// A failed system call: the system's words and the door's code for them.
// A refused permission also says what needs the access: the file, or the
// directory when the file is not there yet.
ErrorCode Failed(FailureNote& slot, std::string_view doing,
                 const std::string& path, int err) {
  ErrorCode code = Note(slot, doing, path, std::system_category().message(err),
                        CodeFor(err, path));
  if (err == EACCES || err == EPERM || err == EROFS) {
    struct stat st;
    const bool there = lstat(path.c_str(), &st) == 0;
    slot.denial.kind =
        err == EROFS ? Denial::Kind::kReadOnly : Denial::Kind::kPermission;
    slot.denial.path = Absolute(there ? path : ParentOf(path));
    slot.denial.reading = doing == "reading";
  }
  return code;
}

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

// Opens a file that must be a regular file (or a link to one): anything
// else is refused with 54 before it is opened, since opening a device can
// do something of its own (a terminal raises its lines, a FIFO without a
// writer waits). The open itself does not wait and takes no controlling
// terminal, and the descriptor is checked again in case the path changed
// in between. `flags` with O_CREAT create a missing file (0664 less the
// umask).
ErrorCode OpenRegular(const std::string& path, int flags,
                      std::string_view doing, FailureNote& slot, Fd& out,
                      struct stat* opened = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      return Note(slot, doing, path, kNotRegular, kErrBadFileMode);
    }
  } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
    return Failed(slot, doing, path, errno);
  }
  out.Reset(
      open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664));
  if (out.get() < 0) {
    if (errno == EISDIR || errno == ENXIO) {  // replaced meanwhile
      return Note(slot, doing, path, kNotRegular, kErrBadFileMode);
    }
    return Failed(slot, doing, path, errno);
  }
  if (fstat(out.get(), &st) != 0) return Failed(slot, doing, path, errno);
  if (!S_ISREG(st.st_mode)) {
    out.Reset(-1);
    return Note(slot, doing, path, kNotRegular, kErrBadFileMode);
  }
  if (opened != nullptr) *opened = st;
  // Ordinary blocking I/O from here (O_NONBLOCK matters for regular files
  // only under mandatory locks, but leave nothing to chance).
  int now = fcntl(out.get(), F_GETFL);
  if (now >= 0) fcntl(out.get(), F_SETFL, now & ~O_NONBLOCK);
  return 0;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens a shared file of the door (OpenRegular with `flags`) and takes its
// flock (`how`), waiting for other nodes until `deadline` (LockWithin).
// Then the path must still name the file it locked: one renamed over it
// (a new season), removed or rotated while this node waited is let go and
// the path opened again, so that nothing is ever written into a file that
// is no longer the door's. `held` is the locked file's stat, taken under
// the lock.
ErrorCode LockNamed(const std::string& path, int flags, int how,
                    double deadline, std::string_view doing, FailureNote& slot,
                    Fd& out, struct stat& held) {
  for (;;) {
    struct stat opened;
    if (ErrorCode c = OpenRegular(path, flags, doing, slot, out, &opened)) {
      return c;
    }
    const int err = LockWithin(out.get(), how, deadline);
    if (err == EWOULDBLOCK) {
      out.Reset(-1);
      return Note(slot, "locking", path, kHeldElsewhere, kErrPermission);
    }
    if (err != 0) {
      out.Reset(-1);
      return Failed(slot, "locking", path, err);
    }
    if (stat(path.c_str(), &held) == 0 && SameInode(held, opened)) return 0;
    out.Reset(-1);
    if (MonotonicNow() >= deadline) {
      return Note(slot, "locking", path, kHeldElsewhere, kErrPermission);
    }
  }
}

// Reads up to n bytes from fd; 0 or the errno.
int ReadUpTo(int fd, size_t n, std::string& out) {
  out.clear();
  char buffer[8192];
  while (out.size() < n) {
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

// Writes every byte; 0 or the errno.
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

// Follows `path` while it is a symbolic link, to the path of the file the
// chain ends at (which need not exist: a dangling link names the file to
// create). 0 or the errno (ELOOP for a chain that does not end).
int FollowLinks(const std::string& path, std::string& end) {
  std::string at = path;
  for (int hops = 0; hops <= kMostLinkHops; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      end = at;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      end = at;
      return 0;
    }
    std::string link(PATH_MAX, '\0');
    ssize_t n = readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
    link.resize(static_cast<size_t>(n));
    at = link[0] == '/' ? link : Beside(at, link);
  }
  return ELOOP;
}

// The door's temporaries for the file `name`: ".NAME.<pid>.<n>.tmp". The
// pid when `entry` is one, else 0.
pid_t TemporaryOwner(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  const std::string suffix = ".tmp";
  if (entry.size() <= prefix.size() + suffix.size() ||
      entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  std::string middle =
      entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  size_t dot = middle.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size() ||
      dot > 9) {
    return 0;
  }
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  std::string_view pid(middle.data(), dot);
  if (!digits(pid) || !digits(std::string_view(middle).substr(dot + 1))) {
    return 0;
  }
  long value = 0;
  for (char c : pid) value = value * 10 + (c - '0');
  return value <= INT_MAX ? static_cast<pid_t>(value) : 0;
}

// Removes, in the directory of `target`, the temporaries of replaces of
// that file whose door is no longer running (killed before it could
// remove them). Those of a running process, this one's included, and
// anything else are left alone.
void RemoveDeadTemporaries(const std::string& target) {
  const std::string dir = ParentOf(target);
  const std::string name = NameOf(target);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;  // the temporary's own creation reports why
  std::vector<std::string> dead;
  while (dirent* e = readdir(d)) {
    pid_t pid = TemporaryOwner(e->d_name, name);
    if (pid <= 0 || pid == getpid()) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours
    dead.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& entry : dead) {
    std::string temp = Beside(target, entry);
    struct stat st;
    if (lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      unlink(temp.c_str());
    }
  }
}

// A hidden new file ".NAME.<pid>.<n>.tmp" beside `target`, unique to this
// process and attempt, after the ones that killed doors left there are
// removed. 0 or the errno.
int CreateTemporary(const std::string& target, std::string& temp, Fd& fd) {
  RemoveDeadTemporaries(target);
  static std::atomic<unsigned> counter{0};
  const std::string name = NameOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = Beside(target, "." + name + "." + std::to_string(getpid()) + "." +
                              std::to_string(++counter) + ".tmp");
    fd.Reset(open(temp.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0664));
    if (fd.get() >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Makes the rename of a file in `dir` last through a crash.
void SyncDirectory(const std::string& dir) {
  Fd d(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) fsync(d.get());
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string path, FailureNote* failure)
      : fd_(fd), path_(std::move(path)), failure_(failure) {}
  ~PosixRecordFile() override { close(fd_); }  // releases the flock too
  PosixRecordFile(const PosixRecordFile&) = delete;
  PosixRecordFile& operator=(const PosixRecordFile&) = delete;

  ErrorCode Length(int64_t& bytes) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return Failed(*failure_, "reading", path_, errno);
    bytes = st.st_size;
    return 0;
  }

  ErrorCode Read(int64_t offset, size_t n, std::string& out) override {
    out.clear();
    if (offset < 0) {
      return Note(*failure_, "reading", path_, "a negative offset",
                  kErrIllegalCall);
    }
    out.resize(n);
    size_t done = 0;
    while (done < n) {
      off_t at = static_cast<off_t>(offset + static_cast<int64_t>(done));
      ssize_t got = pread(fd_, &out[done], n - done, at);
      if (got < 0) {
        if (errno == EINTR) continue;
        out.resize(done);
        return Failed(*failure_, "reading", path_, errno);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    out.resize(done);
    if (done < n) {
      return Note(*failure_, "reading", path_,
                  "the file ends after " + std::to_string(done) + " of " +
                      std::to_string(n) + " bytes at offset " +
                      std::to_string(offset),
                  kErrPastEnd);
    }
    return 0;
  }

  // The data only: the file's times need not reach the disk before the
  // lock goes, which saves a journal commit on most file systems.
  ErrorCode Sync() override {
    if (fdatasync(fd_) != 0) return Failed(*failure_, "syncing", path_, errno);
    return 0;
  }

  ErrorCode Write(int64_t offset, std::string_view bytes) override {
    if (offset < 0) {
      return Note(*failure_, "writing", path_, "a negative offset",
                  kErrIllegalCall);
    }
    size_t done = 0;
    while (done < bytes.size()) {
      off_t at = static_cast<off_t>(offset + static_cast<int64_t>(done));
      ssize_t put = pwrite(fd_, bytes.data() + done, bytes.size() - done, at);
      if (put < 0) {
        if (errno == EINTR) continue;
        return Failed(*failure_, "writing", path_, errno);
      }
      done += static_cast<size_t>(put);
    }
    return 0;
  }

  ErrorCode Truncate(int64_t bytes) override {
    if (bytes < 0) {
      return Note(*failure_, "truncating", path_, "a negative length",
                  kErrIllegalCall);
    }
    for (;;) {
      if (ftruncate(fd_, static_cast<off_t>(bytes)) == 0) return 0;
      if (errno != EINTR) return Failed(*failure_, "truncating", path_, errno);
    }
  }

  ErrorCode ReplaceAll(std::string_view bytes) override {
    struct stat was;
    if (fstat(fd_, &was) != 0) {
      return Failed(*failure_, "replacing", path_, errno);
    }
    // A user file linked elsewhere: the file it leads to is replaced, in
    // its own directory, and the link stays.
    std::string target;
    if (int err = FollowLinks(path_, target)) {
      return Failed(*failure_, "replacing", path_, err);
    }
    std::string temp;
    Fd fd;
    // Not a lock to wait for: the directory does not take a new file.
    if (int err = CreateTemporary(target, temp, fd)) {
      return Note(*failure_, "replacing", target,
                  "no new file can be made beside it: " +
                      std::system_category().message(err),
                  err == ENOSPC || err == EDQUOT ? kErrDiskFull : kErrDeviceIo);
    }
    auto fail = [&](ErrorCode code) {
      unlink(temp.c_str());
      return code;
    };
    if (int err = WriteAllOf(fd.get(), bytes)) {
      return fail(Failed(*failure_, "replacing", target, err));
    }
    // The nodes run as the file's owner, who must keep it: a sysop who is
    // root gives it back; anyone else may only keep what they already are.
    struct stat now;
    if (fchown(fd.get(), was.st_uid, was.st_gid) != 0 ||
        fstat(fd.get(), &now) != 0 || now.st_uid != was.st_uid ||
        now.st_gid != was.st_gid) {
      return fail(Note(*failure_, "replacing", target,
                       "the new file cannot be given the owner of the old "
                       "one (user " +
                           std::to_string(was.st_uid) + ", group " +
                           std::to_string(was.st_gid) +
                           "): run the command as that user or as root",
                       kErrDeviceIo));
    }
    if (fchmod(fd.get(), was.st_mode & 07777) != 0 || fsync(fd.get()) != 0) {
      return fail(Failed(*failure_, "replacing", target, errno));
    }
    if (fd.Close() != 0) {
      return fail(Failed(*failure_, "replacing", target, errno));
    }
    // Still the file this pass holds: nothing else may be renamed over.
    struct stat named;
    if (stat(target.c_str(), &named) != 0 || !SameInode(named, was)) {
      return fail(Note(*failure_, "replacing", target,
                       "the file changed while it was locked", kErrDeviceIo));
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
      const int err = errno;
      return fail(Failed(*failure_, "renaming " + Absolute(temp) + " over",
                         target, err));
    }
    SyncDirectory(ParentOf(target));
    return 0;
  }

 private:
  int fd_;
  std::string path_;
  FailureNote* failure_;  // the file system's, for TakeFailure
};

}  // namespace

PosixFileSystem::PosixFileSystem(std::string baseDir)
    : baseDir_(std::move(baseDir)) {}

std::string PosixFileSystem::Resolve(const std::string& path) const {
  std::string full = Joined(baseDir_, path);
  struct stat st;
  if (lstat(full.c_str(), &st) == 0) return full;

  // Files come from case-blind systems: take the same name in another case.
  // When several spellings exist, the first in byte order wins, so that the
  // choice does not depend on the directory's order.
  std::string name = NameOf(full);
  if (name.empty()) return full;
  std::string dir = ParentOf(full);
  std::string best;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name.c_str()) == 0 &&
          (best.empty() || best > e->d_name)) {
        best = e->d_name;
      }
    }
    closedir(d);
  }
  if (best.empty()) return full;
  return Beside(full, best);
}

bool PosixFileSystem::Exists(const std::string& path) {
  struct stat st;
  std::string full = Resolve(path);
  return stat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

ErrorCode PosixFileSystem::ReadLines(const std::string& path, size_t maxLines,
                                     std::vector<std::string>& lines) {
  lines.clear();
  std::string full = Resolve(path);
  Fd fd;
  if (ErrorCode c = OpenRegular(full, O_RDONLY, "reading", failure_, fd)) {
    return c;
  }
  // Read no further than the lines asked for: the configuration and the
  // dropfile readers use only the first lines, however long the file.
  LineSplitter splitter;
  size_t lineBytes = 0;  // of the line not yet ended, kept or not
  char buffer[8192];
  while (maxLines == 0 || lines.size() < maxLines) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      lines.clear();
      return Failed(failure_, "reading", full, errno);
    }
    if (got == 0) {
      splitter.Finish(lines);
      break;
    }
    // Past kMostLineBytes, the bytes of a line are passed over: the
    // splitter sees the line's first bytes and its end.
    std::string_view rest(buffer, static_cast<size_t>(got));
    while (!rest.empty()) {
      size_t end = rest.find_first_of("\r\n");
      size_t run = end == std::string_view::npos ? rest.size() : end;
      size_t room = kMostLineBytes - std::min(lineBytes, kMostLineBytes);
      size_t keep = std::min(run, room);
      lineBytes += run;
      if (end == std::string_view::npos) {
        splitter.Feed(rest.substr(0, keep), lines);
        break;
      }
      if (keep == run) {
        splitter.Feed(rest.substr(0, end + 1), lines);
      } else {
        splitter.Feed(rest.substr(0, keep), lines);
        splitter.Feed(rest.substr(end, 1), lines);
      }
      lineBytes = 0;
      rest.remove_prefix(end + 1);
    }
  }
  if (maxLines != 0 && lines.size() > maxLines) lines.resize(maxLines);
  return 0;
}

ErrorCode PosixFileSystem::ReadBytes(const std::string& path, size_t n,
                                     std::string& out) {
  out.clear();
  std::string full = Resolve(path);
  Fd fd;
  if (ErrorCode c = OpenRegular(full, O_RDONLY, "reading", failure_, fd)) {
    return c;
  }
  if (int err = ReadUpTo(fd.get(), n, out)) {
    return Failed(failure_, "reading", full, err);
  }
  if (out.size() < n) {
    return Note(failure_, "reading", full,
                "the file ends after " + std::to_string(out.size()) + " of " +
                    std::to_string(n) + " bytes",
                kErrPastEnd);
  }
  return 0;
}

ErrorCode PosixFileSystem::WriteFile(const std::string& path,
                                     std::string_view bytes) {
  std::string full = Joined(baseDir_, path);
  Fd fd(open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC,
             0664));
  if (fd.get() < 0) return Failed(failure_, "writing", full, errno);
  if (int err = WriteAllOf(fd.get(), bytes)) {
    return Failed(failure_, "writing", full, err);
  }
  if (fd.Close() != 0) return Failed(failure_, "writing", full, errno);
  return 0;
}

ErrorCode PosixFileSystem::ReplaceFile(const std::string& path,
                                       std::string_view bytes) {
  std::string full = Joined(baseDir_, path);
  if (NameOf(full).empty()) return Failed(failure_, "replacing", full, EISDIR);

  // A bulletin linked into a text directory: the file the link leads to is
  // replaced, beside itself, and the link stays.
  std::string target;
  if (int err = FollowLinks(full, target)) {
    return Failed(failure_, "replacing", full, err);
  }
  struct stat st;
  bool exists = lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    return Failed(failure_, "replacing", target, errno);
  }
  // Never a device, a FIFO or a directory: the rename would put the
  // bulletin in place of /dev/null itself.
  if (exists && !S_ISREG(st.st_mode)) {
    return Note(failure_, "replacing", target, kNotRegular, kErrBadFileMode);
  }
  std::string temp;
  Fd fd;
  if (int err = CreateTemporary(target, temp, fd)) {
    return Failed(failure_, "writing", target, err);
  }

  auto fail = [&](ErrorCode code) {
    unlink(temp.c_str());
    return code;
  };
  if (int err = WriteAllOf(fd.get(), bytes)) {
    return fail(Failed(failure_, "writing", target, err));
  }
  // A bulletin replaced keeps the permissions the sysop gave it.
  if (exists) fchmod(fd.get(), st.st_mode & 07777);
  if (fsync(fd.get()) != 0) {
    return fail(Failed(failure_, "writing", target, errno));
  }
  if (fd.Close() != 0) return fail(Failed(failure_, "writing", target, errno));
  // Looked at again just before the rename: what was a file may have been
  // swapped for something else meanwhile.
  if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return fail(
        Note(failure_, "replacing", target, kNotRegular, kErrBadFileMode));
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    return fail(
        Failed(failure_, "renaming " + Absolute(temp) + " over", target, err));
  }
  return 0;
}

ErrorCode PosixFileSystem::OpenRecords(const std::string& path, LockMode mode,
                                       std::unique_ptr<RecordFile>& out) {
  out.reset();
  const double deadline = MonotonicNow() + lockWaitSeconds_;
  const std::string full = Resolve(path);
  Fd fd;
  struct stat held;
  if (ErrorCode c = LockNamed(full, O_RDWR | O_CREAT,
                              mode == LockMode::kShared ? LOCK_SH : LOCK_EX,
                              deadline, "opening", failure_, fd, held)) {
    return c;
  }
  out = std::make_unique<PosixRecordFile>(fd.Release(), full, &failure_);
  return 0;
}

namespace {

// Where a log that is a link to `target` is rotated: beside the file the
// link leads to, under its name and the ending the old log adds to the
// log's name ("visits.log.1" for "QUENTAR.LOG.1"), so that the file never
// leaves its directory (or its file system).
std::string OldLogBeside(const std::string& target, const std::string& log,
                         const std::string& old) {
  const std::string logName = NameOf(log), oldName = NameOf(old);
  if (oldName.size() > logName.size() &&
      oldName.compare(0, logName.size(), logName) == 0) {
    return target + oldName.substr(logName.size());
  }
  return Beside(target, oldName);
}

// The identities of the files a log must never be.
std::vector<struct stat> IdentitiesOf(const PosixFileSystem& files,
                                      const std::vector<std::string>& paths) {
  std::vector<struct stat> found;
  for (const std::string& path : paths) {
    struct stat st;
    if (!path.empty() && stat(files.Resolve(path).c_str(), &st) == 0) {
      found.push_back(st);
    }
  }
  return found;
}

bool AnyOf(const std::vector<struct stat>& files, const struct stat& st) {
  return std::any_of(files.begin(), files.end(),
                     [&](const struct stat& f) { return SameInode(f, st); });
}

}  // namespace

ErrorCode PosixFileSystem::AppendFile(const std::string& path,
                                      std::string_view bytes, size_t limit,
                                      const std::string& oldPath,
                                      const std::vector<std::string>& keepOut) {
  // A log linked elsewhere: the file it leads to is appended to and
  // rotated in its own directory, not the link.
  const std::string given = Joined(baseDir_, path);
  std::string full;
  if (int err = FollowLinks(given, full)) {
    return Failed(failure_, "appending to", given, err);
  }
  const std::string named = Joined(baseDir_, oldPath);
  const std::string old =
      full == given ? named : OldLogBeside(full, given, named);
  const bool rotates = limit > 0 && !oldPath.empty();
  const std::vector<struct stat> own = IdentitiesOf(*this, keepOut);
  const double deadline = MonotonicNow() + appendLockSeconds_;
  // The log stops (71) while it cannot be rotated: nothing is appended.
  auto stopped = [&](std::string_view why) {
    return Note(failure_, "renaming " + Absolute(full) + " over", old, why,
                kErrNotReady);
  };
  for (;;) {
    Fd fd;
    struct stat held;
    if (ErrorCode c = LockNamed(full, O_WRONLY | O_CREAT | O_APPEND, LOCK_EX,
                                deadline, "appending to", failure_, fd, held)) {
      return c;
    }
    // Opened through a link into another of the door's files: not a byte.
    if (AnyOf(own, held)) {
      return Note(failure_, "appending to", full,
                  "it is another of the door's files", kErrBadFileMode);
    }
    if (rotates && static_cast<uint64_t>(held.st_size) >= limit) {
      struct stat st;
      if (stat(old.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return stopped(kNotRegular);
      }
      if (lstat(old.c_str(), &st) == 0 && AnyOf(own, st)) {
        return stopped("it is another of the door's files");
      }
      if (rename(full.c_str(), old.c_str()) != 0) {
        return stopped(std::system_category().message(errno));
      }
      // A rename onto the same file (oldPath names the log itself) does
      // nothing: then there is nothing to rotate to, and the log grows.
      if (stat(full.c_str(), &st) != 0 || !SameInode(st, held)) {
        continue;  // a new file, taken under its own lock
      }
    }
    if (int err = WriteAllOf(fd.get(), bytes)) {
      return Failed(failure_, "appending to", full, err);
    }
    return 0;  // closing releases the lock
  }
}

std::string PosixFileSystem::Comparable(const std::string& path) const {
  std::string given = Absolute(Joined(baseDir_, path));
  std::string end;  // absolute, as `given` is
  if (FollowLinks(given, end) != 0) end = given;
  std::string name = NameOf(end);
  std::string tidy = Tidied(end);
  if (name.empty() || name == "." || name == "..") return tidy;
  // The directory as the kernel finds it (links, "..") when it exists.
  std::string dir = RealPath(ParentOf(end));
  if (dir.empty()) dir = RealPath(ParentOf(tidy));
  if (dir.empty()) return tidy;
  return (dir == "/" ? "" : dir) + "/" + name;
}

FileIdentity PosixFileSystem::Identify(const std::string& path) {
  FileIdentity id;
  struct stat st;
  // The exact name first: one call for a file that is there.
  if (stat(Joined(baseDir_, path).c_str(), &st) == 0 ||
      stat(Resolve(path).c_str(), &st) == 0) {
    id.exists = true;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    return id;
  }
  // Not there: the path once tidied, the name in any letter case, since
  // the door looks a name up in any case.
  const std::string comparable = Comparable(path);
  std::string name = NameOf(comparable);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  id.comparable = ParentOf(comparable) + "/" + name;
  return id;
}

bool PosixFileSystem::SameFile(const std::string& a, const std::string& b) {
  return SameIdentity(Identify(a), Identify(b));
}

std::string PosixFileSystem::TakeFailure() {
  std::string text;
  text.swap(failure_.text);
  failure_.denial = Denial{};
  return text;
}

ErrorCode PosixFileSystem::ListFiles(const std::string& dir,
                                     std::vector<std::string>& names) {
  names.clear();
  std::string full = Joined(baseDir_, dir);
  DIR* d = opendir(full.c_str());
  if (d == nullptr) return Failed(failure_, "listing", full, errno);
  while (dirent* e = readdir(d)) {
    struct stat st;
    std::string entry = full + "/" + e->d_name;
    if (lstat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      names.emplace_back(e->d_name);
    }
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return 0;
}

ErrorCode PosixFileSystem::RemoveFile(const std::string& path) {
  std::string full = Joined(baseDir_, path);
  if (unlink(full.c_str()) != 0) {
    return Failed(failure_, "removing", full, errno);
  }
  return 0;
}

ErrorCode PosixFileSystem::RenameNew(const std::string& from,
                                     const std::string& to) {
  std::string source = Joined(baseDir_, from);
  std::string target = Joined(baseDir_, to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) {
      return Note(failure_, "renaming " + Absolute(source) + " to", target,
                  "the target exists", kErrAlreadyOpen);
    }
    return Failed(failure_, "renaming " + Absolute(source) + " to", target,
                  errno);
  }
  return 0;
}

ErrorCode PosixFileSystem::CreateNew(const std::string& path,
                                     std::string_view bytes) {
  std::string full = Joined(baseDir_, path);
  Fd fd(open(full.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
             0664));
  if (fd.get() < 0) {
    if (errno == EEXIST) {
      return Note(failure_, "creating", full, "it exists already",
                  kErrAlreadyOpen);
    }
    return Failed(failure_, "creating", full, errno);
  }
  if (int err = WriteAllOf(fd.get(), bytes)) {
    return Failed(failure_, "writing", full, err);
  }
  if (fd.Close() != 0) return Failed(failure_, "writing", full, errno);
  return 0;
}

std::string PosixFileSystem::SerialDeviceAt(int ioAddress) {
  return TtyAtIoAddress(ioAddress, sysTtyDir);
}

}  // namespace quentar
