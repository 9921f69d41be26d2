#include "platform/posix/probes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/posix/accounts.h"
#include "platform/posix/files/case_lookup.h"
#include "platform/posix/files/failure.h"
#include "platform/posix/files/paths.h"

namespace quentar {
namespace {

std::string SystemReason(int err) {
  return std::system_category().message(err);
}

std::string UserName(uid_t uid) { return AccountName(kPasswdFile, uid); }

std::string GroupName(gid_t gid) { return AccountName(kGroupFile, gid); }

// `path` absolute, against the working directory `cwd`.
std::string AbsoluteOf(std::string path, const std::string& cwd) {
  // "DIR/." is the directory itself.
  while (path.size() > 2 && path.compare(path.size() - 2, 2, "/.") == 0) {
    path.resize(path.size() - 2);
  }
  if (!path.empty() && path[0] == '/') return path;
  if (path.empty() || path == ".") return cwd;
  return (cwd == "/" ? "" : cwd) + "/" + path;
}

// Whether the door's own (effective) user may do `how` with the path: 0 or
// the errno.
int Access(const std::string& path, int how) {
  return faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

PosixProbes::PosixProbes(std::string baseDir) : baseDir_(std::move(baseDir)) {}

const std::string& PosixProbes::WorkingDirectoryCache() {
  if (cwdCache_.empty()) cwdCache_ = WorkingDirectory();
  return cwdCache_;
}

PathFacts PosixProbes::LookAt(const std::string& path) {
  PathFacts facts;
  const std::string joined = Joined(baseDir_, path);
  // The working directory is a directory: when the door may use it, there
  // is nothing more to know.
  if (joined == "." && Access(joined, R_OK | W_OK | X_OK) == 0) {
    facts.path = AbsoluteOf(joined, WorkingDirectoryCache());
    facts.kind = PathFacts::Kind::kDirectory;
    facts.readable = facts.writable = true;
    return facts;
  }
  // The spelling and its stat in one look-up.
  const Found found = LookUpName(joined);
  const std::string& full = found.path;
  facts.path = AbsoluteOf(full, WorkingDirectoryCache());
  if (found.stat.err != 0) {
    facts.reason = SystemReason(found.stat.err);
    return facts;
  }
  const struct stat& st = found.stat.st;
  facts.kind = S_ISREG(st.st_mode)   ? PathFacts::Kind::kFile
               : S_ISDIR(st.st_mode) ? PathFacts::Kind::kDirectory
                                     : PathFacts::Kind::kOther;
  facts.bytes = static_cast<int64_t>(st.st_size);
  facts.mode = static_cast<int>(st.st_mode & 07777);
  facts.groupId = static_cast<int64_t>(st.st_gid);
  facts.modified = static_cast<int64_t>(st.st_mtime);
  // As the door's own (effective) user: root may write what it does not
  // own, a read-only file system refuses everyone. Both asked at once;
  // each alone only when that is refused.
  const int dirBits = facts.kind == PathFacts::Kind::kDirectory ? X_OK : 0;
  int writeErr = Access(full, R_OK | W_OK | dirBits);
  facts.readable = writeErr == 0;
  if (writeErr != 0) {
    facts.readable = Access(full, R_OK | dirBits) == 0;
    if (!facts.readable) writeErr = Access(full, W_OK | dirBits);
  }
  facts.writable = writeErr == 0;
  if (!facts.writable) facts.reason = SystemReason(writeErr);
  // The owner's names only name the problem: a path the door may read and
  // write reads no account file (each visit looks at a few).
  if (!facts.readable || !facts.writable) {
    facts.owner = UserName(st.st_uid) + ":" + GroupName(st.st_gid);
  }
  return facts;
}

Status PosixProbes::ProbeDevice(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return Status::Failure(ErrorCodeForErrno(err),
                           "opening " +
                               AbsoluteOf(path, WorkingDirectoryCache()) +
                               ": " + SystemReason(err));
  }
  close(fd);
  return {};
}

std::string PosixProbes::GroupNameOf(int64_t groupId) {
  return GroupName(static_cast<gid_t>(groupId));
}

Identity PosixProbes::RunningAs() {
  Identity who;
  who.user = UserName(geteuid());
  who.group = GroupName(getegid());
  who.root = geteuid() == 0;
  return who;
}

std::string PosixProbes::SerialDeviceAt(int ioAddress) {
  return TtyAtIoAddress(ioAddress, sysTtyDir);
}

}  // namespace quentar
