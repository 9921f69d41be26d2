#include "platform/posix/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/posix/clock.h"
#include "platform/posix/files/case_lookup.h"
#include "platform/posix/files/failure.h"
#include "platform/posix/files/fd.h"
#include "platform/posix/files/mailer_files.h"
#include "platform/posix/files/paths.h"
#include "platform/posix/files/record_file.h"
#include "platform/posix/files/regular_files.h"
#include "platform/posix/files/temporaries.h"
#include "text/lines.h"

namespace quentar {
namespace {

// Opens what a reader asks for, under the spelling the look-up finds
// (`full`), going by the stat that found it.
Status OpenToRead(const std::string& joined, std::string& full, Fd& fd) {
  const Found found = LookUpName(joined);
  full = found.path;
  return OpenRegular(full, O_RDONLY, "reading", fd, nullptr, &found.stat);
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string baseDir)
    : baseDir_(std::move(baseDir)) {}

std::string PosixFileSystem::Resolve(const std::string& path) const {
  return SpellingOf(Joined(baseDir_, path));
}

bool PosixFileSystem::Exists(const std::string& path) {
  const Found found = LookUpName(Joined(baseDir_, path));
  return found.stat.err == 0 && !S_ISDIR(found.stat.st.st_mode);
}

Status PosixFileSystem::ReadLines(const std::string& path, size_t maxLines,
                                  std::vector<std::string>& lines) {
  lines.clear();
  std::string full;
  Fd fd;
  if (Status s = OpenToRead(Joined(baseDir_, path), full, fd); !s.ok()) {
    return s;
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
      return Failed("reading", full, errno);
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
  return {};
}

Status PosixFileSystem::ReadBytes(const std::string& path, size_t n,
                                  std::string& out) {
  out.clear();
  std::string full;
  Fd fd;
  if (Status s = OpenToRead(Joined(baseDir_, path), full, fd); !s.ok()) {
    return s;
  }
  if (int err = ReadUpTo(fd.get(), n, out)) {
    return Failed("reading", full, err);
  }
  if (out.size() < n) {
    return FailedWith("reading", full,
                      "the file ends after " + std::to_string(out.size()) +
                          " of " + std::to_string(n) + " bytes",
                      kErrPastEnd);
  }
  return {};
}

Status PosixFileSystem::WriteFile(const std::string& path,
                                  std::string_view bytes) {
  std::string full = Joined(baseDir_, path);
  Fd fd(open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC,
             0664));
  if (fd.get() < 0) return Failed("writing", full, errno);
  if (int err = WriteAllOf(fd.get(), bytes)) {
    return Failed("writing", full, err);
  }
  if (fd.Close() != 0) return Failed("writing", full, errno);
  return {};
}

Status PosixFileSystem::ReplaceFile(const std::string& path,
                                    std::string_view bytes) {
  std::string full = Joined(baseDir_, path);
  if (NameOf(full).empty()) return Failed("replacing", full, EISDIR);

  // A bulletin linked into a text directory: the file the link leads to is
  // replaced, beside itself, and the link stays.
  std::string target;
  if (int err = FollowLinks(full, target)) {
    return Failed("replacing", full, err);
  }
  struct stat st;
  bool exists = lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    return Failed("replacing", target, errno);
  }
  // Never a device, a FIFO or a directory: the rename would put the
  // bulletin in place of /dev/null itself.
  if (exists && !S_ISREG(st.st_mode)) {
    return FailedWith("replacing", target, kNotRegular, kErrBadFileMode);
  }
  std::string temp;
  Fd fd;
  if (int err = CreateTemporary(target, temp, fd)) {
    return Failed("writing", target, err);
  }

  auto fail = [&](Status failure) {
    unlink(temp.c_str());
    return failure;
  };
  if (int err = WriteAllOf(fd.get(), bytes)) {
    return fail(Failed("writing", target, err));
  }
  // A bulletin replaced keeps the permissions the sysop gave it.
  if (exists) fchmod(fd.get(), st.st_mode & 07777);
  if (fsync(fd.get()) != 0) {
    return fail(Failed("writing", target, errno));
  }
  if (fd.Close() != 0) return fail(Failed("writing", target, errno));
  // Looked at again just before the rename: what was a file may have been
  // swapped for something else meanwhile.
  if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return fail(FailedWith("replacing", target, kNotRegular, kErrBadFileMode));
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    return fail(Failed("renaming " + Absolute(temp) + " over", target, err));
  }
  return {};
}

Status PosixFileSystem::OpenRecords(const std::string& path, LockMode mode,
                                    std::unique_ptr<RecordFile>& out) {
  return OpenRecordsWithin(path, mode, lockWaitSeconds_, out);
}

Status PosixFileSystem::TryOpenRecords(const std::string& path, LockMode mode,
                                       std::unique_ptr<RecordFile>& out) {
  return OpenRecordsWithin(path, mode, 0, out);
}

Status PosixFileSystem::OpenRecordsWithin(const std::string& path,
                                          LockMode mode, double waitSeconds,
                                          std::unique_ptr<RecordFile>& out) {
  out.reset();
  const double deadline = MonotonicNow() + waitSeconds;
  const Found found = LookUpName(Joined(baseDir_, path));
  const std::string& full = found.path;
  Fd fd;
  struct stat held;
  if (Status s = LockNamed(full, O_RDWR | O_CREAT,
                           mode == LockMode::kShared ? LOCK_SH : LOCK_EX,
                           deadline, "opening", fd, held, &found.stat);
      !s.ok()) {
    return s;
  }
  out = PosixRecordFileOver(fd.Release(), full,
                            static_cast<int64_t>(held.st_size));
  return {};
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

// The identities of the files a log must never be, looked up together.
std::vector<struct stat> IdentitiesOf(const std::string& baseDir,
                                      const std::vector<std::string>& paths) {
  std::vector<struct stat> found;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    const Found file = LookUpName(Joined(baseDir, path));
    if (file.stat.err == 0) found.push_back(file.stat.st);
  }
  return found;
}

bool AnyOf(const std::vector<struct stat>& files, const struct stat& st) {
  return std::any_of(files.begin(), files.end(),
                     [&](const struct stat& f) { return SameInode(f, st); });
}

}  // namespace

Status PosixFileSystem::AppendFile(const std::string& path,
                                   std::string_view bytes, size_t limit,
                                   const std::string& oldPath,
                                   const std::vector<std::string>& keepOut) {
  // A log linked elsewhere: the file it leads to is appended to and
  // rotated in its own directory, not the link.
  const std::string given = Joined(baseDir_, path);
  std::string full;
  PathStat atEnd;  // what stat says of `full`, which is no link
  if (int err = FollowLinks(given, full, &atEnd)) {
    return Failed("appending to", given, err);
  }
  const std::string named = Joined(baseDir_, oldPath);
  const std::string old =
      full == given ? named : OldLogBeside(full, given, named);
  const bool rotates = limit > 0 && !oldPath.empty();
  const std::vector<struct stat> own = IdentitiesOf(baseDir_, keepOut);
  const double deadline = MonotonicNow() + appendLockSeconds_;
  // The log stops (71) while it cannot be rotated: nothing is appended.
  auto stopped = [&](std::string_view why) {
    return FailedWith("renaming " + Absolute(full) + " over", old, why,
                      kErrNotReady);
  };
  const PathStat* before = &atEnd;
  for (;;) {
    Fd fd;
    struct stat held;
    if (Status s = LockNamed(full, O_WRONLY | O_CREAT | O_APPEND, LOCK_EX,
                             deadline, "appending to", fd, held, before);
        !s.ok()) {
      return s;
    }
    before = nullptr;  // a rotated log is asked again
    // Opened through a link into another of the door's files: not a byte.
    if (AnyOf(own, held)) {
      return FailedWith("appending to", full,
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
      return Failed("appending to", full, err);
    }
    return {};  // closing releases the lock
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

namespace {

// The comparable text of a file that is not there: its name in capitals,
// as the door looks every name up case-blind.
std::string InCapitals(const std::string& comparable) {
  std::string name = NameOf(comparable);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ParentOf(comparable) + "/" + name;
}

}  // namespace

const std::string& PosixFileSystem::RealDirectory(const std::string& dir,
                                                  const struct stat& st) {
  std::string& real = realDirectoryCache_[{st.st_dev, st.st_ino}];
  if (real.empty()) real = RealPath(dir);
  return real;
}

FileIdentity PosixFileSystem::Identify(const std::string& path) {
  FileIdentity id;
  const Found found = LookUpName(Joined(baseDir_, path));
  if (found.stat.err == 0) {
    id.exists = true;
    id.device = static_cast<uint64_t>(found.stat.st.st_dev);
    id.inode = static_cast<uint64_t>(found.stat.st.st_ino);
    return id;
  }
  // Not there: the path once tidied, the name in any letter case. A name
  // in no case in a directory that is there is no link to follow: its
  // directory as the kernel finds it, and the name.
  const std::string name = NameOf(found.path);
  if (found.nowhere && name != "." && name != "..") {
    const std::string& dir = RealDirectory(ParentOf(found.path), found.dir);
    if (!dir.empty()) {
      id.comparable = InCapitals((dir == "/" ? "" : dir) + "/" + name);
      return id;
    }
  }
  id.comparable = InCapitals(Comparable(path));
  return id;
}

bool PosixFileSystem::SameFile(const std::string& a, const std::string& b) {
  return SameIdentity(Identify(a), Identify(b));
}

Status PosixFileSystem::ListFiles(const std::string& dir,
                                  std::vector<std::string>& names) {
  names.clear();
  std::string full = Joined(baseDir_, dir);
  DIR* d = opendir(full.c_str());
  if (d == nullptr) return Failed("listing", full, errno);
  while (dirent* e = readdir(d)) {
    struct stat st;
    std::string entry = full + "/" + e->d_name;
    if (lstat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      names.emplace_back(e->d_name);
    }
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return {};
}

Status PosixFileSystem::RemoveFile(const std::string& path) {
  std::string full = Joined(baseDir_, path);
  if (unlink(full.c_str()) != 0) {
    return Failed("removing", full, errno);
  }
  return {};
}

Status PosixFileSystem::RenameNew(const std::string& from,
                                  const std::string& to) {
  std::string source = Joined(baseDir_, from);
  std::string target = Joined(baseDir_, to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) {
      return FailedWith("renaming " + Absolute(source) + " to", target,
                        "the target exists", kErrAlreadyOpen);
    }
    return Failed("renaming " + Absolute(source) + " to", target, errno);
  }
  return {};
}

Status PosixFileSystem::CreateNew(const std::string& path,
                                  std::string_view bytes) {
  std::string full = Joined(baseDir_, path);
  Fd fd(open(full.c_str(),
             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
             0664));
  if (fd.get() < 0) {
    if (errno == EEXIST) {
      return FailedWith("creating", full, "it exists already", kErrAlreadyOpen);
    }
    return Failed("creating", full, errno);
  }
  if (int err = WriteAllOf(fd.get(), bytes)) {
    return Failed("writing", full, err);
  }
  if (fd.Close() != 0) return Failed("writing", full, errno);
  return {};
}

Status PosixFileSystem::CreateForMailer(const std::string& path,
                                        std::string_view bytes) {
  return CreateForMailerAt(Joined(baseDir_, path), bytes);
}

Status PosixFileSystem::AppendForMailer(const std::string& path,
                                        std::string_view bytes) {
  return AppendForMailerAt(Joined(baseDir_, path), bytes);
}

Status PosixFileSystem::ReadReceived(const std::string& path, size_t most,
                                     std::string& out) {
  return ReadReceivedAt(Joined(baseDir_, path), most, out);
}

Status PosixFileSystem::CreatePrivate(const std::string& path,
                                      std::string_view bytes) {
  return CreatePrivateAt(Joined(baseDir_, path), bytes);
}

}  // namespace quentar
