// Fakes of the platform for tests. Time is a fake clock that only moves when
// the door waits or sleeps, so a test of 180 seconds runs at once. Input is
// scripted: each key or byte becomes available at a given fake time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "session/door.h"
#include "platform/posix/files/files.h"
#include "platform/posix/probes.h"
#include "tests/support/forwarding_files.h"
#include "tests/support/screen_model.h"

namespace quentar::test {

class FakeClock : public Clock {
 public:
  double wallAtStart = 12 * 3600.0;  // seconds since midnight at mono 0
  double mono = 1000.0;
  std::string today = "06-15-2026";
  double slept = 0;  // total of Sleep calls

  LocalMoment Now() override { return {Today(), SecondsSinceMidnight()}; }
  double SecondsSinceMidnight() override;
  double MonotonicSeconds() override { return mono; }
  std::string Today() override { return today; }
  void Sleep(double seconds) override {
    slept += seconds;
    mono += seconds;
  }
  void Advance(double seconds) { mono += seconds; }
};

class FakeRandom : public Random {
 public:
  std::deque<double> values;  // taken in order; then `fallback`
  double fallback = 0;
  uint64_t seed = 0;
  int seeds = 0;
  double Next() override;
  void Seed(uint64_t s) override {
    seed = s;
    ++seeds;
  }
};

// Input scripted at fake times.
struct Timed {
  double at;  // fake monotonic time from which it is available
  std::string bytes;
};

class FakeConsole : public Console {
 public:
  explicit FakeConsole(FakeClock& clock) : clock_(clock) {
    screen.SetTextRows(24);  // row 25 is the status line, as on the console
  }
  ScreenModel screen;
  std::string out;  // every byte written through Write
  std::vector<std::string> notices;
  std::deque<Timed> keys;         // one key per entry ("\0H" for a special)
  std::deque<std::string> lines;  // answers to ReadLine
  bool present = true;
  bool opened = false, closed = false;
  bool hungUp = false;
  int clears = 0;

  void Open() override { opened = true; }
  void Close() override { closed = true; }
  void Write(std::string_view text) override;
  void WriteNotice(std::string_view text) override;
  void ClearText() override;
  void WriteStatus(int column, std::string_view text) override;
  bool KeyReady() override;
  std::string TakeKey() override;
  bool ReadLine(std::string_view prompt, std::string& line) override;
  bool HungUp() override { return hungUp; }
  void WriteNoticeEverywhere(std::string_view text) override;
  void StandAsideForStdio() override;
  bool HasTerminal() override { return present; }
  // Notices that went to standard error as well (WriteNoticeEverywhere, or
  // every notice once the console stood aside).
  std::vector<std::string> standardError;
  // The console is the terminal that the board hands the caller on: it
  // stands aside when asked.
  bool isCallersTerminal = false;
  int standAsideAsked = 0;

  // Adds a key available `delay` seconds from now.
  void Key(const std::string& key, double delay = 0);

 private:
  FakeClock& clock_;
};

class FakeLine : public LineDevice {
 public:
  explicit FakeLine(FakeClock& clock) : clock_(clock) {}
  bool stdioPresent = true;    // OpenStdio succeeds
  bool deviceOpenable = true;  // OpenDevice succeeds
  bool open = false;
  std::string openedPath;  // last OpenDevice path
  bool rtsCts = false;
  int opens = 0, closes = 0;
  std::string out;  // every byte written
  std::deque<Timed> input;
  bool carrier = true;
  double hangUpAt = -1;      // fake time at which the carrier drops
  long dropAfterBytes = -1;  // carrier drops once this many are written

  bool OpenStdio(bool rts) override;
  bool OpenDevice(const std::string& path, bool rts) override;
  bool OpenInherited(int fd, Inherited kind, bool rts) override;
  // The descriptor the board left a connected socket on (-1: none).
  int connectionFd = -1;
  bool IsConnection(int fd) override { return fd >= 0 && fd == connectionFd; }
  std::string WhyNoConnection(int fd) override {
    return IsConnection(fd)
               ? ""
               : "descriptor " + std::to_string(fd) + " is not open";
  }
  bool StdioIsLine() override { return stdioPresent; }
  std::string OpenFailure() const override {
    return deviceOpenable ? "" : "No such file or directory";
  }
  void DropDtr() override { ++dtrDrops; }
  int dtrDrops = 0;
  int inheritedFd = -1;  // last OpenInherited descriptor
  Inherited inheritedKind = Inherited::kSocket;
  void Close() override;
  int Read(unsigned char* buffer, int max) override;
  bool Write(std::string_view bytes) override;
  bool Carrier() override;

  // Caller's bytes available `delay` seconds from now.
  void Send(const std::string& bytes, double delay = 0);

 private:
  FakeClock& clock_;
};

class FakeEvents : public Events {
 public:
  FakeEvents(FakeClock& clock, FakeConsole& console, FakeLine& line)
      : clock_(clock), console_(console), line_(line) {}
  double hangUpSignalAt = -1;  // fake time of a SIGHUP
  long waits = 0;
  double longestWait = 0;
  // Runs once at every wait, before the clock moves (for scripted actions).
  std::function<void()> onWait;

  void WaitForInput(double maxSeconds) override;
  bool HangUpRequested() override;

 private:
  FakeClock& clock_;
  FakeConsole& console_;
  FakeLine& line_;
};

// A file system that fails chosen operations with chosen codes, then works.
class FailingFiles : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  // The next `times` operations on a path containing `pathPart` fail with
  // code (times < 0: always).
  void Fail(const std::string& pathPart, ErrorCode code, int times = -1);
  // A disk that fills up (61) or fails (57) in the middle of a write: the
  // bytes written to paths containing `pathPart` are counted, from now on,
  // over every call that writes (a record file's writes too), and the call
  // that would take the count past `bytes` writes only up to it, then fails
  // with `code`. Once; later calls work. A call that puts a whole file in
  // place at once (ReplaceFile, a record file's ReplaceAll) fails as its
  // contract says it does: the file stays as it was.
  void FailAfterBytes(const std::string& pathPart, size_t bytes,
                      ErrorCode code);
  int failures = 0;

  Status ReadLines(const std::string& path, size_t maxLines,
                   std::vector<std::string>& lines) override;
  Status ReadBytes(const std::string& path, size_t n,
                   std::string& out) override;
  Status WriteFile(const std::string& path, std::string_view bytes) override;
  Status ReplaceFile(const std::string& path, std::string_view bytes) override;
  Status AppendFile(const std::string& path, std::string_view bytes,
                    size_t limit, const std::string& oldPath,
                    const std::vector<std::string>& keepOut) override;
  Status OpenRecords(const std::string& path, LockMode mode,
                     std::unique_ptr<RecordFile>& out) override;
  Status ListFiles(const std::string& dir,
                   std::vector<std::string>& names) override;
  Status RemoveFile(const std::string& path) override;
  Status RenameNew(const std::string& from, const std::string& to) override;
  Status CreateNew(const std::string& path, std::string_view bytes) override;
  // Success, or the failure of a rule that matches: it describes itself
  // ("reading /x/QUENTAR.USR: injected error 57") and is no denial (an
  // injected 70 stands for a lock).
  Status Check(const std::string& operation, const std::string& path);
  // Success, or the failure of the byte rule whose count `bytes` passes;
  // `bytes` is then cut to what still fits.
  Status Cut(const std::string& operation, const std::string& path,
             std::string_view& bytes);

 private:
  struct Rule {
    std::string part;
    ErrorCode code;
    int times;
  };
  std::vector<Rule> rules_;
  struct ByteRule {
    std::string part;
    size_t left;
    ErrorCode code;
    bool spent;
  };
  std::vector<ByteRule> byteRules_;
};

// A temporary directory, removed with its files.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Has(const std::string& name) const;

 private:
  std::string path_;
};

// A Door wired to the fakes, with files in a temporary directory.
struct TestDoor {
  TestDoor();
  TempDir dir;
  FakeClock clock;
  FakeRandom random;
  FakeConsole console{clock};
  FakeLine line{clock};
  FakeEvents events{clock, console, line};
  PosixFileSystem realFiles{dir.path()};
  FailingFiles files{realFiles};
  PosixProbes probes{dir.path()};
  Door door;

  // The state after OpenChannels for a remote caller on the board's driver:
  // port open, carrier watched, console channel open.
  void OpenRemote();
  // The state after OpenChannels for a local visit.
  void OpenLocal();
  // Runs f as the top of a visit would: when the visit ends inside it, runs
  // the end (visit/end.h) and returns the exit status; -1 when f returned.
  int Run(const std::function<void()>& f);
  // What the caller received since the last call (and clears it).
  std::string TakeCallerBytes();
};

}  // namespace quentar::test
