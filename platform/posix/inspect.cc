// The file system's set-up checks (platform/posix/files.h): looking at a
// path, trying a serial device, and who the door runs as. Nothing here
// creates or changes anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

#include "platform/posix/accounts.h"
#include "platform/posix/files.h"

namespace quentar {
namespace {

std::string SystemReason(int err) {
  return std::system_category().message(err);
}

std::string UserName(uid_t uid) { return AccountName(kPasswdFile, uid); }

std::string GroupName(gid_t gid) { return AccountName(kGroupFile, gid); }

std::string AbsoluteOf(std::string path) {
  // "DIR/." is the directory itself.
  while (path.size() > 2 && path.compare(path.size() - 2, 2, "/.") == 0) {
    path.resize(path.size() - 2);
  }
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  std::string dir = cwd;
  if (path.empty() || path == ".") return dir;
  return (dir == "/" ? "" : dir) + "/" + path;
}

}  // namespace

PathFacts PosixFileSystem::LookAt(const std::string& path) {
  PathFacts facts;
  const std::string full = Resolve(path);
  facts.path = AbsoluteOf(full);
  struct stat st;
  if (stat(full.c_str(), &st) != 0) {
    facts.reason = SystemReason(errno);
    return facts;
  }
  facts.kind = S_ISREG(st.st_mode)   ? PathFacts::Kind::kFile
               : S_ISDIR(st.st_mode) ? PathFacts::Kind::kDirectory
                                     : PathFacts::Kind::kOther;
  facts.bytes = static_cast<int64_t>(st.st_size);
  // As the door's own (effective) user: root may write what it does not
  // own, a read-only file system refuses everyone.
  const int dirBits = facts.kind == PathFacts::Kind::kDirectory ? X_OK : 0;
  facts.readable =
      faccessat(AT_FDCWD, full.c_str(), R_OK | dirBits, AT_EACCESS) == 0;
  facts.writable =
      faccessat(AT_FDCWD, full.c_str(), W_OK | dirBits, AT_EACCESS) == 0;
  if (!facts.writable) facts.reason = SystemReason(errno);
  // The owner's names only name the problem: a path the door may read and
  // write reads no account file (each visit looks at a few).
  if (!facts.readable || !facts.writable) {
    facts.owner = UserName(st.st_uid) + ":" + GroupName(st.st_gid);
  }
  return facts;
}

ErrorCode PosixFileSystem::ProbeDeviceNoting(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    failure_.text = "opening " + AbsoluteOf(path) + ": " + SystemReason(err);
    failure_.denial = Denial{};
    return ErrorCodeForErrno(err);
  }
  close(fd);
  return 0;
}

Identity PosixFileSystem::RunningAs() {
  Identity who;
  who.user = UserName(geteuid());
  who.group = GroupName(getegid());
  who.root = geteuid() == 0;
  return who;
}

}  // namespace quentar
