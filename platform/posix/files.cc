#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "text/lines.h"

namespace quentar {

ErrorCode ErrorCodeForErrno(int errnoValue) {
  switch (errnoValue) {
    case 0:
      return 0;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermission;
    case EWOULDBLOCK:  // a lock held by another node
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
      return kErrPermission;
    case EISDIR:
      return kErrAccess;
    case ENAMETOOLONG:
    case EINVAL:
      return kErrBadFileName;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EMFILE:
    case ENFILE:
      return kErrTooManyFiles;
    default:
      return kErrDeviceIo;
  }
}

namespace {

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

// Closes a descriptor on every way out of a scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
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
  int fd_;
};

// Reads up to n bytes from fd.
ErrorCode ReadAll(int fd, size_t n, const std::string& path,
                  std::string& out) {
  out.clear();
  char buffer[8192];
  while (out.size() < n) {
    size_t want = std::min(sizeof buffer, n - out.size());
    ssize_t got = read(fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return CodeFor(errno, path);
    }
    if (got == 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return 0;
}

ErrorCode WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return CodeFor(errno, path);
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixRecordFile() override { close(fd_); }  // releases the flock too

  ErrorCode Length(int64_t& bytes) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return CodeFor(errno, path_);
    bytes = st.st_size;
    return 0;
  }

  ErrorCode Read(int64_t offset, size_t n, std::string& out) override {
    out.clear();
    if (offset < 0) return kErrIllegalCall;
    out.resize(n);
    size_t done = 0;
    while (done < n) {
      off_t at = static_cast<off_t>(offset + static_cast<int64_t>(done));
      ssize_t got = pread(fd_, &out[done], n - done, at);
      if (got < 0) {
        if (errno == EINTR) continue;
        out.resize(done);
        return CodeFor(errno, path_);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    out.resize(done);
    return done < n ? kErrPastEnd : 0;
  }

  ErrorCode Sync() override {
    if (fdatasync(fd_) != 0) return CodeFor(errno, path_);
    return 0;
  }

  ErrorCode Write(int64_t offset, std::string_view bytes) override {
    if (offset < 0) return kErrIllegalCall;
    size_t done = 0;
    while (done < bytes.size()) {
      off_t at = static_cast<off_t>(offset + static_cast<int64_t>(done));
      ssize_t put = pwrite(fd_, bytes.data() + done, bytes.size() - done, at);
      if (put < 0) {
        if (errno == EINTR) continue;
        return CodeFor(errno, path_);
      }
      done += static_cast<size_t>(put);
    }
    return 0;
  }

 private:
  int fd_;
  std::string path_;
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
  return (full.find('/') == std::string::npos ? "" : dir + "/") + best;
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
  Fd fd(open(full.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return CodeFor(errno, full);
  // Read no further than the lines asked for: the configuration and the
  // dropfile readers use only the first lines, however long the file.
  LineSplitter splitter;
  char buffer[8192];
  while (maxLines == 0 || lines.size() < maxLines) {
    ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      lines.clear();
      return CodeFor(errno, full);
    }
    if (got == 0) {
      splitter.Finish(lines);
      break;
    }
    splitter.Feed(std::string_view(buffer, static_cast<size_t>(got)), lines);
  }
  if (maxLines != 0 && lines.size() > maxLines) lines.resize(maxLines);
  return 0;
}

ErrorCode PosixFileSystem::ReadBytes(const std::string& path, size_t n,
                                     std::string& out) {
  out.clear();
  std::string full = Resolve(path);
  Fd fd(open(full.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return CodeFor(errno, full);
  if (ErrorCode c = ReadAll(fd.get(), n, full, out)) return c;
  return out.size() < n ? kErrPastEnd : 0;
}

ErrorCode PosixFileSystem::WriteFile(const std::string& path,
                                     std::string_view bytes) {
  std::string full = Joined(baseDir_, path);
  Fd fd(open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664));
  if (fd.get() < 0) return CodeFor(errno, full);
  if (ErrorCode c = WriteAll(fd.get(), bytes, full)) return c;
  if (fd.Close() != 0) return CodeFor(errno, full);
  return 0;
}

ErrorCode PosixFileSystem::ReplaceFile(const std::string& path,
                                       std::string_view bytes) {
  std::string full = Joined(baseDir_, path);
  std::string dir = ParentOf(full);
  std::string name = NameOf(full);
  if (name.empty()) return CodeFor(EISDIR, full);

  // A hidden name beside the target, unique to this process and attempt.
  static unsigned counter = 0;
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = (full.find('/') == std::string::npos ? "" : dir + "/") + "." +
           name + "." + std::to_string(getpid()) + "." +
           std::to_string(++counter) + ".tmp";
    raw = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
    if (raw < 0 && errno != EEXIST) return CodeFor(errno, full);
  }
  if (raw < 0) return CodeFor(EEXIST, full);
  Fd fd(raw);

  auto fail = [&](ErrorCode code) {
    unlink(temp.c_str());
    return code;
  };
  if (ErrorCode c = WriteAll(fd.get(), bytes, full)) return fail(c);
  // A bulletin replaced keeps the permissions the sysop gave it.
  struct stat st;
  if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    fchmod(fd.get(), st.st_mode & 07777);
  }
  if (fsync(fd.get()) != 0) return fail(CodeFor(errno, full));
  if (fd.Close() != 0) return fail(CodeFor(errno, full));
  if (rename(temp.c_str(), full.c_str()) != 0) {
    return fail(CodeFor(errno, full));
  }
  return 0;
}

ErrorCode PosixFileSystem::OpenRecords(const std::string& path, LockMode mode,
                                       std::unique_ptr<RecordFile>& out) {
  out.reset();
  std::string full = Resolve(path);
  Fd fd(open(full.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664));
  if (fd.get() < 0) return CodeFor(errno, full);
  int how = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  while (flock(fd.get(), how) != 0) {
    if (errno == EINTR) continue;
    return CodeFor(errno, full);  // EWOULDBLOCK: another node holds it, 70
  }
  out = std::make_unique<PosixRecordFile>(fd.Release(), full);
  return 0;
}

ErrorCode PosixFileSystem::AppendFile(const std::string& path,
                                      std::string_view bytes, size_t limit,
                                      const std::string& oldPath) {
  (void)limit;
  (void)oldPath;
  std::string full = Joined(baseDir_, path);
  Fd fd(open(full.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0664));
  if (fd.get() < 0) return CodeFor(errno, full);
  return WriteAll(fd.get(), bytes, full);
}

bool PosixFileSystem::SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  std::string fa = Resolve(a), fb = Resolve(b);
  if (stat(fa.c_str(), &sa) == 0 && stat(fb.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return fa == fb;
}

std::string PosixFileSystem::TakeFailure() {
  std::string text;
  text.swap(failure_);
  return text;
}

}  // namespace quentar
