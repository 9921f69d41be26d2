#include "platform/posix/files/mailer_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/files/failure.h"
#include "platform/posix/files/fd.h"
#include "platform/posix/files/paths.h"

namespace quentar {
namespace {

constexpr int kNoLinkFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr char kLink[] = "it is a symbolic link";

enum class Sharing { kMailerGroup, kOwnerOnly };

// The open's failure: a link under the name says so in the door's words.
Status OpenFailed(std::string_view doing, const std::string& path, int err) {
  if (err == ELOOP) return FailedWith(doing, path, kLink, kErrBadFileMode);
  // A FIFO no one reads, a device file of no device.
  if (err == ENXIO)
    return FailedWith(doing, path, kNotRegular, kErrBadFileMode);
  return Failed(doing, path, err);
}

// Gives the new file `fd` the sharing asked for, whatever the umask.
Status Share(int fd, const std::string& path, Sharing sharing) {
  if (sharing == Sharing::kOwnerOnly) {
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
      return Failed("creating", path, errno);
    }
    return {};
  }
  struct stat dir, file;
  if (stat(ParentOf(path).c_str(), &dir) != 0 || fstat(fd, &file) != 0) {
    return Failed("creating", path, errno);
  }
  if (file.st_gid != dir.st_gid &&
      fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) {
    return FailedWith(
        "creating", path,
        "it cannot be given its directory's group (gid " +
            std::to_string(dir.st_gid) +
            "), so the mailer could not read it: make the "
            "directory setgid (chmod g+s) or this user a member of "
            "that group",
        kErrAccess);
  }
  if (fchmod(fd, (file.st_mode & 0777) | S_IRGRP | S_IWGRP) != 0) {
    return Failed("creating", path, errno);
  }
  return {};
}

Status CreateNew(const std::string& path, std::string_view bytes,
                 Sharing sharing) {
  const mode_t mode = sharing == Sharing::kOwnerOnly ? 0600 : 0664;
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kNoLinkFlags, mode));
  if (fd.get() < 0) {
    if (errno == EEXIST) {
      return FailedWith("creating", path, "something is there already",
                        kErrAlreadyOpen);
    }
    return Failed("creating", path, errno);
  }
  // What fails after the create takes the new file away again: a file
  // half written, or one the mailer could not read, is never left queued.
  auto undo = [&](Status failure) {
    unlink(path.c_str());
    return failure;
  };
  if (Status s = Share(fd.get(), path, sharing); !s.ok()) return undo(s);
  if (int err = WriteAllOf(fd.get(), bytes)) {
    return undo(Failed("writing", path, err));
  }
  if (fsync(fd.get()) != 0 || fd.Close() != 0) {
    return undo(Failed("writing", path, errno));
  }
  return {};
}

}  // namespace

Status CreateForMailerAt(const std::string& path, std::string_view bytes) {
  return CreateNew(path, bytes, Sharing::kMailerGroup);
}

Status CreatePrivateAt(const std::string& path, std::string_view bytes) {
  return CreateNew(path, bytes, Sharing::kOwnerOnly);
}

Status AppendForMailerAt(const std::string& path, std::string_view bytes) {
  // Twice at most: a file made by the mailer between the two opens is
  // appended to as it finds it.
  for (int round = 0;; ++round) {
    Fd fd(open(path.c_str(), O_WRONLY | O_APPEND | kNoLinkFlags));
    if (fd.get() < 0) {
      const int err = errno;
      if (err != ENOENT) return OpenFailed("appending to", path, err);
      Status made = CreateNew(path, bytes, Sharing::kMailerGroup);
      if (made.code() != kErrAlreadyOpen || round > 0) return made;
      continue;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
      return Failed("appending to", path, errno);
    }
    if (!S_ISREG(st.st_mode)) {
      return FailedWith("appending to", path, kNotRegular, kErrBadFileMode);
    }
    if (st.st_nlink != 1) {
      return FailedWith("appending to", path,
                        "it has another name (a hard link)", kErrBadFileMode);
    }
    // A flow file of this user's made before the mailer could share it
    // (by an older door, under umask 022) is shared now: the mailer
    // rewrites the flow files it sends.
    if (st.st_uid == geteuid() && (st.st_mode & 0060) != 0060 &&
        fchmod(fd.get(), (st.st_mode & 0777) | S_IRGRP | S_IWGRP) != 0) {
      return Failed("appending to", path, errno);
    }
    if (int err = WriteAllOf(fd.get(), bytes)) {
      return Failed("appending to", path, err);
    }
    if (fd.Close() != 0) return Failed("appending to", path, errno);
    return {};
  }
}

Status ReadReceivedAt(const std::string& path, size_t most, std::string& out) {
  out.clear();
  Fd fd(open(path.c_str(), O_RDONLY | kNoLinkFlags));
  if (fd.get() < 0) return OpenFailed("reading", path, errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return Failed("reading", path, errno);
  if (!S_ISREG(st.st_mode)) {
    return FailedWith("reading", path, kNotRegular, kErrBadFileMode);
  }
  const std::string tooLarge =
      "it is larger than " + std::to_string(most) + " bytes";
  if (static_cast<uint64_t>(st.st_size) > most) {
    return FailedWith("reading", path, tooLarge, kErrOverflow);
  }
  // A file still growing is read no further than the bound.
  if (int err = ReadUpTo(fd.get(), most + 1, out)) {
    out.clear();
    return Failed("reading", path, err);
  }
  if (out.size() > most) {
    out.clear();
    return FailedWith("reading", path, tooLarge, kErrOverflow);
  }
  return {};
}

}  // namespace quentar
