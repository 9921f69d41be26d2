#include "platform/posix/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/posix/fd.h"
#include "platform/posix/paths.h"
#include "platform/posix/regular_files.h"
#include "platform/posix/temporaries.h"

namespace quentar {
namespace {

class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string path, FailureNote* failure,
                  int64_t lengthAtLock)
      : fd_(fd),
        path_(std::move(path)),
        failure_(failure),
        known_(lengthAtLock) {}
  ~PosixRecordFile() override { close(fd_); }  // releases the flock too
  PosixRecordFile(const PosixRecordFile&) = delete;
  PosixRecordFile& operator=(const PosixRecordFile&) = delete;

  Status Length(int64_t& bytes) override {
    return Reported(*failure_, LengthNoting(bytes));
  }
  Status Read(int64_t offset, size_t n, std::string& out) override {
    return Reported(*failure_, ReadNoting(offset, n, out));
  }
  Status Write(int64_t offset, std::string_view bytes) override {
    return Reported(*failure_, WriteNoting(offset, bytes));
  }
  Status Truncate(int64_t bytes) override {
    return Reported(*failure_, TruncateNoting(bytes));
  }
  Status Sync() override { return Reported(*failure_, SyncNoting()); }
  Status ReplaceAll(std::string_view bytes) override {
    return Reported(*failure_, ReplaceAllNoting(bytes));
  }

 private:
  // The operations as the implementation makes them: the door's code, with
  // what failed noted in the file system's note until the call above hands
  // it out.
  ErrorCode LengthNoting(int64_t& bytes) {
    if (known_ >= 0) {
      bytes = known_;
      return 0;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0) return Failed(*failure_, "reading", path_, errno);
    bytes = st.st_size;
    return 0;
  }

  ErrorCode ReadNoting(int64_t offset, size_t n, std::string& out) {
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
  ErrorCode SyncNoting() {
    if (fdatasync(fd_) != 0) return Failed(*failure_, "syncing", path_, errno);
    return 0;
  }

  ErrorCode WriteNoting(int64_t offset, std::string_view bytes) {
    known_ = -1;  // asked again from now on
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

  ErrorCode TruncateNoting(int64_t bytes) {
    known_ = -1;  // asked again from now on
    if (bytes < 0) {
      return Note(*failure_, "truncating", path_, "a negative length",
                  kErrIllegalCall);
    }
    for (;;) {
      if (ftruncate(fd_, static_cast<off_t>(bytes)) == 0) return 0;
      if (errno != EINTR) return Failed(*failure_, "truncating", path_, errno);
    }
  }

  ErrorCode ReplaceAllNoting(std::string_view bytes) {
    known_ = -1;  // asked again from now on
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

  int fd_;
  std::string path_;
  FailureNote* failure_;  // the file system's
  int64_t known_;         // the length while nothing is written, or -1
};

}  // namespace

std::unique_ptr<RecordFile> PosixRecordFileOver(int fd, std::string path,
                                                FailureNote* failure,
                                                int64_t lengthAtLock) {
  return std::make_unique<PosixRecordFile>(fd, std::move(path), failure,
                                           lengthAtLock);
}

}  // namespace quentar
