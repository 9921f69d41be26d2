#include "platform/posix/mailer_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/fd.h"
#include "platform/posix/paths.h"

namespace quentar {
namespace {

constexpr int kNoLinkFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr char kLink[] = "it is a symbolic link";

enum class Sharing { kMailerGroup, kOwnerOnly };

// The open's failure: a link under the name says so in the door's words.
ErrorCode OpenFailed(FailureNote& slot, std::string_view doing,
                     const std::string& path, int err) {
  if (err == ELOOP) return Note(slot, doing, path, kLink, kErrBadFileMode);
  // A FIFO no one reads, a device file of no device.
  if (err == ENXIO)
    return Note(slot, doing, path, kNotRegular, kErrBadFileMode);
  return Failed(slot, doing, path, err);
}

// Gives the new file `fd` the sharing asked for, whatever the umask.
ErrorCode Share(int fd, const std::string& path, Sharing sharing,
                FailureNote& slot) {
  if (sharing == Sharing::kOwnerOnly) {
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
      return Failed(slot, "creating", path, errno);
    }
    return 0;
  }
  struct stat dir, file;
  if (stat(ParentOf(path).c_str(), &dir) != 0 || fstat(fd, &file) != 0) {
    return Failed(slot, "creating", path, errno);
  }
  if (file.st_gid != dir.st_gid &&
      fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) {
    return Note(slot, "creating", path,
                "it cannot be given its directory's group (gid " +
                    std::to_string(dir.st_gid) +
                    "), so the mailer could not read it: make the "
                    "directory setgid (chmod g+s) or this user a member of "
                    "that group",
                kErrAccess);
  }
  if (fchmod(fd, (file.st_mode & 0777) | S_IRGRP | S_IWGRP) != 0) {
    return Failed(slot, "creating", path, errno);
  }
  return 0;
}

ErrorCode CreateNew(const std::string& path, std::string_view bytes,
                    Sharing sharing, FailureNote& slot) {
  const mode_t mode = sharing == Sharing::kOwnerOnly ? 0600 : 0664;
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kNoLinkFlags, mode));
  if (fd.get() < 0) {
    if (errno == EEXIST) {
      return Note(slot, "creating", path, "something is there already",
                  kErrAlreadyOpen);
    }
    return Failed(slot, "creating", path, errno);
  }
  // What fails after the create takes the new file away again: a file
  // half written, or one the mailer could not read, is never left queued.
  auto undo = [&](ErrorCode code) {
    unlink(path.c_str());
    return code;
  };
  if (ErrorCode c = Share(fd.get(), path, sharing, slot)) return undo(c);
  if (int err = WriteAllOf(fd.get(), bytes)) {
    return undo(Failed(slot, "writing", path, err));
  }
  if (fsync(fd.get()) != 0 || fd.Close() != 0) {
    return undo(Failed(slot, "writing", path, errno));
  }
  return 0;
}

}  // namespace

ErrorCode CreateForMailerNoting(const std::string& path, std::string_view bytes,
                                FailureNote& slot) {
  return CreateNew(path, bytes, Sharing::kMailerGroup, slot);
}

ErrorCode CreatePrivateNoting(const std::string& path, std::string_view bytes,
                              FailureNote& slot) {
  return CreateNew(path, bytes, Sharing::kOwnerOnly, slot);
}

ErrorCode AppendForMailerNoting(const std::string& path, std::string_view bytes,
                                FailureNote& slot) {
  // Twice at most: a file made by the mailer between the two opens is
  // appended to as it finds it.
  for (int round = 0;; ++round) {
    Fd fd(open(path.c_str(), O_WRONLY | O_APPEND | kNoLinkFlags));
    if (fd.get() < 0) {
      const int err = errno;
      if (err != ENOENT) return OpenFailed(slot, "appending to", path, err);
      const ErrorCode made =
          CreateNew(path, bytes, Sharing::kMailerGroup, slot);
      if (made != kErrAlreadyOpen || round > 0) return made;
      continue;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
      return Failed(slot, "appending to", path, errno);
    }
    if (!S_ISREG(st.st_mode)) {
      return Note(slot, "appending to", path, kNotRegular, kErrBadFileMode);
    }
    if (st.st_nlink != 1) {
      return Note(slot, "appending to", path,
                  "it has another name (a hard link)", kErrBadFileMode);
    }
    // A flow file of this user's made before the mailer could share it
    // (by an older door, under umask 022) is shared now: the mailer
    // rewrites the flow files it sends.
    if (st.st_uid == geteuid() && (st.st_mode & 0060) != 0060 &&
        fchmod(fd.get(), (st.st_mode & 0777) | S_IRGRP | S_IWGRP) != 0) {
      return Failed(slot, "appending to", path, errno);
    }
    if (int err = WriteAllOf(fd.get(), bytes)) {
      return Failed(slot, "appending to", path, err);
    }
    if (fd.Close() != 0) return Failed(slot, "appending to", path, errno);
    return 0;
  }
}

ErrorCode ReadReceivedNoting(const std::string& path, size_t most,
                             std::string& out, FailureNote& slot) {
  out.clear();
  Fd fd(open(path.c_str(), O_RDONLY | kNoLinkFlags));
  if (fd.get() < 0) return OpenFailed(slot, "reading", path, errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return Failed(slot, "reading", path, errno);
  if (!S_ISREG(st.st_mode)) {
    return Note(slot, "reading", path, kNotRegular, kErrBadFileMode);
  }
  const std::string tooLarge =
      "it is larger than " + std::to_string(most) + " bytes";
  if (static_cast<uint64_t>(st.st_size) > most) {
    return Note(slot, "reading", path, tooLarge, kErrOverflow);
  }
  // A file still growing is read no further than the bound.
  if (int err = ReadUpTo(fd.get(), most + 1, out)) {
    out.clear();
    return Failed(slot, "reading", path, err);
  }
  if (out.size() > most) {
    out.clear();
    return Note(slot, "reading", path, tooLarge, kErrOverflow);
  }
  return 0;
}

}  // namespace quentar
