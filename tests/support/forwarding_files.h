// A file system and a record file that pass every call on to others: the
// fakes that watch, slow down or fail some calls derive from these and
// override only those calls.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace quentar::test {

// Owns the real record file and hands each call to it unchanged. A derived class overrides what it
// wants to observe and calls the ForwardingRecordFile version to reach the real file.
class ForwardingRecordFile : public RecordFile {
 public:
  // `real` must not be null: the methods dereference it without a check.
  explicit ForwardingRecordFile(std::unique_ptr<RecordFile> real)
      : real_(std::move(real)) {}
  Status Length(int64_t& bytes) override { return real_->Length(bytes); }
  Status Read(int64_t offset, size_t n, std::string& out) override {
    return real_->Read(offset, n, out);
  }
  Status Write(int64_t offset, std::string_view bytes) override {
    return real_->Write(offset, bytes);
  }
  Status Truncate(int64_t bytes) override { return real_->Truncate(bytes); }
  Status Sync() override { return real_->Sync(); }
  Status ReplaceAll(std::string_view bytes) override {
    return real_->ReplaceAll(bytes);
  }

 protected:
  // Closes the real file (and lets its lock go) before the caller's time.
  void CloseReal() { real_.reset(); }

 private:
  // Empty after CloseReal, so no forwarding call may follow that; destroying the object is still
  // fine, as resetting an empty pointer does nothing.
  std::unique_ptr<RecordFile> real_;
};

// Overrides see only calls made through this object. If the real file system uses one of its own
// methods inside another, that inner call does not come back here.
class ForwardingFiles : public FileSystem {
 public:
  explicit ForwardingFiles(FileSystem& real) : real_(real) {}

  bool Exists(const std::string& path) override { return real_.Exists(path); }
  Status ReadLines(const std::string& path, size_t maxLines,
                   std::vector<std::string>& lines) override {
    return real_.ReadLines(path, maxLines, lines);
  }
  Status ReadBytes(const std::string& path, size_t n,
                   std::string& out) override {
    return real_.ReadBytes(path, n, out);
  }
  Status WriteFile(const std::string& path, std::string_view bytes) override {
    return real_.WriteFile(path, bytes);
  }
  Status ReplaceFile(const std::string& path, std::string_view bytes) override {
    return real_.ReplaceFile(path, bytes);
  }
  Status AppendFile(const std::string& path, std::string_view bytes,
                    size_t limit, const std::string& oldPath,
                    const std::vector<std::string>& keepOut) override {
    return real_.AppendFile(path, bytes, limit, oldPath, keepOut);
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    return real_.SameFile(a, b);
  }
  FileIdentity Identify(const std::string& path) override {
    return real_.Identify(path);
  }
  // The record file in `out` comes from the real file system as it is. A derived class that wants
  // to see its writes has to wrap it after a successful open, as FailingFiles does.
  Status OpenRecords(const std::string& path, LockMode mode,
                     std::unique_ptr<RecordFile>& out) override {
    return real_.OpenRecords(path, mode, out);
  }
  // Forwarded separately from OpenRecords, so overriding one leaves the other unchanged.
  Status TryOpenRecords(const std::string& path, LockMode mode,
                        std::unique_ptr<RecordFile>& out) override {
    return real_.TryOpenRecords(path, mode, out);
  }
  Status ListFiles(const std::string& dir,
                   std::vector<std::string>& names) override {
    return real_.ListFiles(dir, names);
  }
  Status RemoveFile(const std::string& path) override {
    return real_.RemoveFile(path);
  }
  Status RenameNew(const std::string& from, const std::string& to) override {
    return real_.RenameNew(from, to);
  }
  Status CreateNew(const std::string& path, std::string_view bytes) override {
    return real_.CreateNew(path, bytes);
  }
  Status CreateForMailer(const std::string& path,
                         std::string_view bytes) override {
    return real_.CreateForMailer(path, bytes);
  }
  Status AppendForMailer(const std::string& path,
                         std::string_view bytes) override {
    return real_.AppendForMailer(path, bytes);
  }
  Status ReadReceived(const std::string& path, size_t most,
                      std::string& out) override {
    return real_.ReadReceived(path, most, out);
  }
  Status CreatePrivate(const std::string& path,
                       std::string_view bytes) override {
    return real_.CreatePrivate(path, bytes);
  }

 protected:
  // Gives derived classes the wrapped file system itself, for calls that should bypass their own
  // overrides.
  FileSystem& real() { return real_; }

 private:
  // Borrowed, not owned: the wrapped file system must outlive this object. TestDoor ensures that
  // by declaring realFiles before files, since members are destroyed in reverse order.
  FileSystem& real_;
};

}  // namespace quentar::test
