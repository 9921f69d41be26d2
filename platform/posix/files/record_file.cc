#include "platform/posix/files/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/posix/files/failure.h"
#include "platform/posix/files/fd.h"
#include "platform/posix/files/paths.h"
#include "platform/posix/files/regular_files.h"
#include "platform/posix/files/temporaries.h"

namespace quentar {
namespace {

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string path, int64_t lengthAtLock)
      : fd_(fd), path_(std::move(path)), lengthCache_(lengthAtLock) {}
  ~PosixRecordFile() override { close(fd_); }  // releases the flock too
  PosixRecordFile(const PosixRecordFile&) = delete;
  PosixRecordFile& operator=(const PosixRecordFile&) = delete;

  Status Length(int64_t& bytes) override {
    if (lengthCache_ >= 0) {
      bytes = lengthCache_;
      return {};
    }
    struct stat st;
    if (fstat(fd_, &st) != 0) return Failed("reading", path_, errno);
    bytes = st.st_size;
    return {};
  }

  Status Read(int64_t offset, size_t n, std::string& out) override {
    out.clear();
    if (offset < 0) {
      return FailedWith("reading", path_, "a negative offset", kErrIllegalCall);
    }
    out.resize(n);
    size_t done = 0;
    while (done < n) {
      off_t at = static_cast<off_t>(offset + static_cast<int64_t>(done));
      ssize_t got = pread(fd_, &out[done], n - done, at);
      if (got < 0) {
        if (errno == EINTR) continue;
        out.resize(done);
        return Failed("reading", path_, errno);
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    out.resize(done);
    if (done < n) {
      return FailedWith("reading", path_,
                        "the file ends after " + std::to_string(done) + " of " +
                            std::to_string(n) + " bytes at offset " +
                            std::to_string(offset),
                        kErrPastEnd);
    }
    return {};
  }

  // The data only: the file's times need not reach the disk before the
  // lock goes, which saves a journal commit on most file systems.
  Status Sync() override {
    if (fdatasync(fd_) != 0) return Failed("syncing", path_, errno);
    return {};
  }

  Status Write(int64_t offset, std::string_view bytes) override {
    lengthCache_ = -1;  // asked again from now on
    if (offset < 0) {
      return FailedWith("writing", path_, "a negative offset", kErrIllegalCall);
    }
    size_t done = 0;
    while (done < bytes.size()) {
      off_t at = static_cast<off_t>(offset + static_cast<int64_t>(done));
      ssize_t put = pwrite(fd_, bytes.data() + done, bytes.size() - done, at);
      if (put < 0) {
        if (errno == EINTR) continue;
        return Failed("writing", path_, errno);
      }
      done += static_cast<size_t>(put);
    }
    return {};
  }

  Status Truncate(int64_t bytes) override {
    lengthCache_ = -1;  // asked again from now on
    if (bytes < 0) {
      return FailedWith("truncating", path_, "a negative length",
                        kErrIllegalCall);
    }
    for (;;) {
      if (ftruncate(fd_, static_cast<off_t>(bytes)) == 0) return {};
      if (errno != EINTR) return Failed("truncating", path_, errno);
    }
  }

  Status ReplaceAll(std::string_view bytes) override {
    lengthCache_ = -1;  // asked again from now on
    struct stat was;
    if (fstat(fd_, &was) != 0) {
      return Failed("replacing", path_, errno);
    }
    // A user file linked elsewhere: the file it leads to is replaced, in
    // its own directory, and the link stays.
    std::string target;
    if (int err = FollowLinks(path_, target)) {
      return Failed("replacing", path_, err);
    }
    std::string temp;
    Fd fd;
    // Not a lock to wait for: the directory does not take a new file.
    if (int err = CreateTemporary(target, temp, fd)) {
      return FailedWith(
          "replacing", target,
          "no new file can be made beside it: " +
              std::system_category().message(err),
          err == ENOSPC || err == EDQUOT ? kErrDiskFull : kErrDeviceIo);
    }
    auto fail = [&](Status failure) {
      unlink(temp.c_str());
      return failure;
    };
    if (int err = WriteAllOf(fd.get(), bytes)) {
      return fail(Failed("replacing", target, err));
    }
    // The nodes run as the file's owner, who must keep it: a sysop who is
    // root gives it back; anyone else may only keep what they already are.
    struct stat now;
    if (fchown(fd.get(), was.st_uid, was.st_gid) != 0 ||
        fstat(fd.get(), &now) != 0 || now.st_uid != was.st_uid ||
        now.st_gid != was.st_gid) {
      return fail(
          FailedWith("replacing", target,
                     "the new file cannot be given the owner of the old "
                     "one (user " +
                         std::to_string(was.st_uid) + ", group " +
                         std::to_string(was.st_gid) +
                         "): run the command as that user or as root",
                     kErrDeviceIo));
    }
    if (fchmod(fd.get(), was.st_mode & 07777) != 0 || fsync(fd.get()) != 0) {
      return fail(Failed("replacing", target, errno));
    }
    if (fd.Close() != 0) {
      return fail(Failed("replacing", target, errno));
    }
    // Still the file this pass holds: nothing else may be renamed over.
    struct stat named;
    if (stat(target.c_str(), &named) != 0 || !SameInode(named, was)) {
      return fail(FailedWith("replacing", target,
                             "the file changed while it was locked",
                             kErrDeviceIo));
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
      const int err = errno;
      return fail(Failed("renaming " + Absolute(temp) + " over", target, err));
    }
    SyncDirectory(ParentOf(target));
    return {};
  }

 private:
  int fd_;
  std::string path_;
  // The length a stat under the lock found, kept until this pass writes
  // (no other node writes while the lock is held); -1 once it has.
  int64_t lengthCache_;
};

}  // namespace

std::unique_ptr<RecordFile> PosixRecordFileOver(int fd, std::string path,
                                                int64_t lengthAtLock) {
  return std::make_unique<PosixRecordFile>(fd, std::move(path), lengthAtLock);
}

}  // namespace quentar
