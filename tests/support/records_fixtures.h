// Helpers for the tests of the player records: user files written from
// records, read back, and another node's lock on the user file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "records/user_record.h"
#include "tests/support/fakes.h"
#include "tests/support/forwarding_files.h"

namespace quentar::test {

inline UserRecord Player(const std::string& name, const std::string& date,
                         int32_t score = 0, int32_t played = 0,
                         int16_t today = 0, int32_t won = 0,
                         char purged = 'N') {
  UserRecord r;
  r.name = name;
  r.lastPlayed = date;
  r.totalScore = score;
  r.gamesPlayed = played;
  r.playsToday = today;
  r.gamesWon = won;
  r.purged = purged;
  return r;
}

inline std::string UserFileBytes(const std::vector<UserRecord>& records) {
  std::string bytes;
  for (const UserRecord& r : records) bytes += EncodeRecord(r);
  return bytes;
}

inline void WriteUsers(const TestDoor& t,
                       const std::vector<UserRecord>& records) {
  t.dir.Write(kUserFileName, UserFileBytes(records));
}

inline std::vector<UserRecord> ReadUsers(const TestDoor& t) {
  std::string bytes = t.dir.Read(kUserFileName);
  std::vector<UserRecord> records;
  for (size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    records.push_back(
        DecodeRecord(std::string_view(bytes).substr(at, kRecordSize)));
  }
  return records;
}

// The name field as stored: padded with blanks to 50 bytes.
inline std::string Field(const std::string& name) {
  std::string f = name.substr(0, kNameSize);
  f.resize(kNameSize, ' ');
  return f;
}

// Another node: holds the user file with a real flock until Release.
struct OtherNode {
  explicit OtherNode(const std::string& dir) : files(dir) {}
  PosixFileSystem files;
  std::unique_ptr<RecordFile> held;
  bool Hold(LockMode mode) {
    return files.OpenRecords(kUserFileName, mode, held).ok();
  }
  void Release() { held.reset(); }
};

// A record file that notes each write, sync and close in `ops`.
class WatchedRecordFile : public ForwardingRecordFile {
 public:
  WatchedRecordFile(std::unique_ptr<RecordFile> real,
                    std::vector<std::string>& ops)
      : ForwardingRecordFile(std::move(real)), ops_(ops) {}
  ~WatchedRecordFile() override { ops_.push_back("close"); }
  Status Write(int64_t offset, std::string_view bytes) override {
    ops_.push_back("write");
    return ForwardingRecordFile::Write(offset, bytes);
  }
  Status Sync() override {
    ops_.push_back("sync");
    return ForwardingRecordFile::Sync();
  }
  Status ReplaceAll(std::string_view bytes) override {
    ops_.push_back("replace");
    return ForwardingRecordFile::ReplaceAll(bytes);
  }

 private:
  std::vector<std::string>& ops_;
};

// Passes every call through, runs `beforeOpen` before each OpenRecords, and
// tells `onOpen` the result of each (with the mode asked for) before
// returning it.
class WatchedFiles : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  std::function<void(LockMode mode)> beforeOpen;
  // The writes, syncs and closes of every record file opened.
  std::vector<std::string> recordOps;
  std::function<void(LockMode mode, ErrorCode result)> onOpen;
  std::vector<LockMode> opens;

  Status OpenRecords(const std::string& path, LockMode mode,
                     std::unique_ptr<RecordFile>& out) override {
    opens.push_back(mode);
    if (beforeOpen) beforeOpen(mode);
    Status s = ForwardingFiles::OpenRecords(path, mode, out);
    if (s.ok()) {
      out = std::make_unique<WatchedRecordFile>(std::move(out), recordOps);
    }
    if (onOpen) onOpen(mode, s.code());
    return s;
  }
};

}  // namespace quentar::test
