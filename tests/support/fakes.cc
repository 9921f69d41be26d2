/*
 * Simulates the clock, console, line, events and files that a door runs on, so a visit can be
 * scripted and inspected without real waiting. The console, line and events share one FakeClock:
 * scripted input is stored with an absolute due time, reads hand over only what is due, and a wait
 * moves the clock to the next due time. File calls pass through FailingFiles, which applies its
 * injected-error rules before forwarding to a real file system in a temporary directory. TestDoor
 * connects these parts to a Door, and OpenRemote or OpenLocal then puts it in the state of an
 * opened visit.
 */
#include "tests/support/fakes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "session/visit_clock.h"
#include "visit/end.h"

namespace quentar::test {

// wallAtStart is the time of day at mono 1000, the clock's initial reading. With the defaults,
// mono 45000 gives 43200 + 44000 = 87200, which wraps to 800. The date in `today` does not follow
// the wrap; a test that crosses midnight sets it itself.
double FakeClock::SecondsSinceMidnight() {
  double s = std::fmod(wallAtStart + mono - 1000.0, 86400.0);
  // fmod keeps the sign of its first operand, so a moment before midnight of the starting day
  // comes out negative and needs one day added.
  return s < 0 ? s + 86400.0 : s;
}

double FakeRandom::Next() {
  if (values.empty()) return fallback;
  double v = values.front();
  values.pop_front();
  return v;
}

// Does not depend on `present`: text is recorded and drawn even after the console has stood aside.
void FakeConsole::Write(std::string_view text) {
  out.append(text);
  screen.Feed(text);
}

// The notice is recorded even without a terminal, so a test can check it when nothing reached the
// screen.
void FakeConsole::WriteNotice(std::string_view text) {
  notices.emplace_back(text);
  if (present) Write(text);
}

void FakeConsole::ClearText() {
  ++clears;
  screen.ClearRows(1, 24);
}

// Goes to the screen model only, so status text never mixes with the bytes collected in `out`.
void FakeConsole::WriteStatus(int column, std::string_view text) {
  screen.WriteCells(25, column, text, 0, 7);
}

// Looks at the front entry alone, so keys must be queued in order of time: one due at 1005 holds
// back one queued behind it for 1002.
bool FakeConsole::KeyReady() {
  return present && !keys.empty() && keys.front().at <= clock_.mono;
}

std::string FakeConsole::TakeKey() {
  if (!KeyReady()) return "";
  std::string k = keys.front().bytes;
  keys.pop_front();
  return k;
}

// Answers at once without moving the clock. Running out of scripted answers counts as a hang-up
// and leaves `line` unchanged; otherwise the answer is echoed with a line end, as typed input
// would be.
bool FakeConsole::ReadLine(std::string_view prompt, std::string& line) {
  Write(prompt);
  if (lines.empty()) {
    hungUp = true;
    return false;
  }
  line = lines.front();
  lines.pop_front();
  Write(line + "\r\n");
  return true;
}

void FakeConsole::WriteNoticeEverywhere(std::string_view text) {
  WriteNotice(text);
  if (present) standardError.emplace_back(text);
}

// The request is counted either way. Once `present` is false, KeyReady refuses even keys that are
// due and WriteNotice stops drawing.
void FakeConsole::StandAsideForStdio() {
  ++standAsideAsked;
  if (isCallersTerminal) present = false;
}

void FakeConsole::Key(const std::string& key, double delay) {
  keys.push_back({clock_.mono + delay, key});
}

// Shares deviceOpenable with OpenDevice. As in the other open calls, `opens` counts attempts,
// failed ones included.
bool FakeLine::OpenInherited(int fd, Inherited kind, bool rts) {
  ++opens;
  rtsCts = rts;
  inheritedFd = fd;
  inheritedKind = kind;
  open = deviceOpenable;
  return open;
}

bool FakeLine::OpenStdio(bool rts) {
  ++opens;
  rtsCts = rts;
  open = stdioPresent;
  return open;
}

bool FakeLine::OpenDevice(const std::string& path, bool rts) {
  ++opens;
  openedPath = path;
  rtsCts = rts;
  open = deviceOpenable;
  return open;
}

void FakeLine::Close() {
  ++closes;
  open = false;
}

// Returns -1 without carrier, even if input is still queued, and 0 when nothing is due yet. An
// entry larger than the buffer keeps its rest: "ABC" read with max 2 gives "AB", then "C".
int FakeLine::Read(unsigned char* buffer, int max) {
  if (!Carrier()) return -1;
  int n = 0;
  while (n < max && !input.empty() && input.front().at <= clock_.mono) {
    std::string& b = input.front().bytes;
    while (n < max && !b.empty()) {
      buffer[n++] = static_cast<unsigned char>(b[0]);
      b.erase(0, 1);
    }
    if (b.empty()) input.pop_front();
  }
  return n;
}

// The limit is compared with the size of `out`, not of this call. With dropAfterBytes 5 and 3
// bytes already in `out`, writing "abcd" keeps "ab", drops the carrier at "c" and returns false.
// Reaching exactly 5 still succeeds; the next byte fails.
bool FakeLine::Write(std::string_view bytes) {
  if (!Carrier()) return false;
  for (char c : bytes) {
    if (dropAfterBytes >= 0 &&
        static_cast<long>(out.size()) >= dropAfterBytes) {
      carrier = false;
      return false;
    }
    out += c;
  }
  return true;
}

// The drop takes effect when someone asks, and it stays: `carrier` is not raised again here. A
// negative hangUpAt means no timed drop.
bool FakeLine::Carrier() {
  if (hangUpAt >= 0 && clock_.mono >= hangUpAt) carrier = false;
  return carrier;
}

void FakeLine::Send(const std::string& bytes, double delay) {
  input.push_back({clock_.mono + delay, bytes});
}

void FakeEvents::WaitForInput(double maxSeconds) {
  ++waits;
  if (maxSeconds > longestWait) longestWait = maxSeconds;
  // Must run before the clock is read, so that input queued or time advanced by the callback
  // counts in this same wait.
  if (onWait) onWait();
  double now = clock_.mono;
  double until = now + (maxSeconds > 0 ? maxSeconds : 0);
  auto consider = [&](double at) {
    // Keeps the earliest time strictly between now and the deadline; this also discards the -1 of
    // an unset hang-up. At 1000 with a wait of 10, a key at 1003 and a byte at 1002 move the clock
    // to 1002.
    if (at > now && at < until) until = at;
  };
  if (!console_.keys.empty()) consider(console_.keys.front().at);
  if (!line_.input.empty()) consider(line_.input.front().at);
  consider(line_.hangUpAt);
  consider(hangUpSignalAt);
  clock_.mono = until;
}

bool FakeEvents::HangUpRequested() {
  return hangUpSignalAt >= 0 && clock_.mono >= hangUpSignalAt;
}

void FailingFiles::Fail(const std::string& pathPart, ErrorCode code,
                        int times) {
  rules_.push_back({pathPart, code, times});
}

void FailingFiles::FailAfterBytes(const std::string& pathPart, size_t bytes,
                                  ErrorCode code) {
  byteRules_.push_back({pathPart, bytes, code, false});
}

// The first live rule whose part occurs in the path decides, and only that rule is used up. A
// count of 2 fails two operations and then lets them pass; a negative count is never reduced. An
// empty part matches every path.
Status FailingFiles::Check(const std::string& operation,
                           const std::string& path) {
  for (Rule& r : rules_) {
    if (r.times == 0 || path.find(r.part) == std::string::npos) continue;
    if (r.times > 0) --r.times;
    ++failures;
    return Status::Failure(
        r.code,
        operation + " " + path + ": injected error " + std::to_string(r.code));
  }
  return Status();
}

Status FailingFiles::Cut(const std::string& operation, const std::string& path,
                         std::string_view& bytes) {
  for (ByteRule& r : byteRules_) {
    if (r.spent || path.find(r.part) == std::string::npos) continue;
    // A write that fits exactly passes and leaves 0. With 10 left, a write of 6 leaves 4; the next
    // write of 6 is cut to 4 bytes, fails and spends the rule.
    if (bytes.size() <= r.left) {
      r.left -= bytes.size();
      continue;
    }
    bytes = bytes.substr(0, r.left);
    r.spent = true;
    ++failures;
    return Status::Failure(r.code, operation + " " + path +
                                       ": injected error " +
                                       std::to_string(r.code) + " after " +
                                       std::to_string(bytes.size()) + " bytes");
  }
  return Status();
}

// Check comes first, so an append refused outright uses up no byte count. When cut, the part that
// fits is really appended, and a real error there takes precedence over the injected one.
Status FailingFiles::AppendFile(const std::string& path, std::string_view bytes,
                                size_t limit, const std::string& oldPath,
                                const std::vector<std::string>& keepOut) {
  if (Status s = Check("appending to", path); !s.ok()) return s;
  if (Status s = Cut("appending to", path, bytes); !s.ok()) {
    if (!bytes.empty()) {
      Status part =
          ForwardingFiles::AppendFile(path, bytes, limit, oldPath, keepOut);
      if (!part.ok()) return part;
    }
    return s;
  }
  return ForwardingFiles::AppendFile(path, bytes, limit, oldPath, keepOut);
}

Status FailingFiles::ReadLines(const std::string& path, size_t maxLines,
                               std::vector<std::string>& lines) {
  if (Status s = Check("reading", path); !s.ok()) return s;
  return ForwardingFiles::ReadLines(path, maxLines, lines);
}

Status FailingFiles::ReadBytes(const std::string& path, size_t n,
                               std::string& out) {
  if (Status s = Check("reading", path); !s.ok()) return s;
  return ForwardingFiles::ReadBytes(path, n, out);
}

Status FailingFiles::WriteFile(const std::string& path,
                               std::string_view bytes) {
  if (Status s = Check("writing", path); !s.ok()) return s;
  // The file is truncated first, as a real one is: what fits stays.
  if (Status s = Cut("writing", path, bytes); !s.ok()) {
    // Called even when no byte fits, because the truncation must still happen: the file is then
    // left empty.
    if (Status part = ForwardingFiles::WriteFile(path, bytes); !part.ok()) {
      return part;
    }
    return s;
  }
  return ForwardingFiles::WriteFile(path, bytes);
}

Status FailingFiles::ReplaceFile(const std::string& path,
                                 std::string_view bytes) {
  if (Status s = Check("replacing", path); !s.ok()) return s;
  // The cut prefix is discarded and the real file system is not called, which keeps the old
  // contents whole.
  if (Status s = Cut("replacing", path, bytes); !s.ok()) return s;
  return ForwardingFiles::ReplaceFile(path, bytes);
}

namespace {

// A record file of FailingFiles: its writes count against the byte rules.
class FailingRecordFile : public ForwardingRecordFile {
 public:
  // Keeps a reference to `files`, which must outlive this record file. The path is stored because
  // the byte rules match on it at each write.
  FailingRecordFile(std::unique_ptr<RecordFile> real, FailingFiles& files,
                    std::string path)
      : ForwardingRecordFile(std::move(real)),
        files_(files),
        path_(std::move(path)) {}
  Status Write(int64_t offset, std::string_view bytes) override {
    if (Status s = files_.Cut("writing", path_, bytes); !s.ok()) {
      if (!bytes.empty()) {
        Status part = ForwardingRecordFile::Write(offset, bytes);
        if (!part.ok()) return part;
      }
      return s;
    }
    return ForwardingRecordFile::Write(offset, bytes);
  }
  Status ReplaceAll(std::string_view bytes) override {
    if (Status s = files_.Cut("replacing", path_, bytes); !s.ok()) return s;
    return ForwardingRecordFile::ReplaceAll(bytes);
  }

 private:
  FailingFiles& files_;
  std::string path_;
};

}  // namespace

Status FailingFiles::OpenRecords(const std::string& path, LockMode mode,
                                 std::unique_ptr<RecordFile>& out) {
  if (Status s = Check("opening", path); !s.ok()) return s;
  Status s = ForwardingFiles::OpenRecords(path, mode, out);
  if (s.ok()) {
    // Wraps only a file that really opened; the wrapper takes over the real one and hands it back
    // through the same `out`.
    out = std::make_unique<FailingRecordFile>(std::move(out), *this, path);
  }
  return s;
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char tmpl[] = "/tmp/quentar-test-XXXXXX";
  char* made = mkdtemp(tmpl);
  if (made == nullptr) std::abort();
  path_ = made;
}

// Clears one level only: unlink does not remove subdirectories, and rmdir fails on a directory
// that still holds one.
TempDir::~TempDir() {
  if (DIR* d = opendir(path_.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") unlink((path_ + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(path_.c_str());
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(File(name), std::ios::binary | std::ios::trunc);
  f << bytes;
}

// A missing file reads as an empty string, just like an empty one; Has tells them apart.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream f(File(name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool TempDir::Has(const std::string& name) const {
  struct stat st;
  return stat(File(name).c_str(), &st) == 0;
}

// The door gets pointers to this object's own members, so they are valid only as long as the
// TestDoor itself.
TestDoor::TestDoor() {
  // The fake clock moves only when the door sleeps: a lock held elsewhere
  // is tried once a step, and the error handlers' retries wait for it.
  realFiles.set_lock_wait_seconds(0);
  door.io.clock = &clock;
  door.io.random = &random;
  door.io.console = &console;
  door.io.line = &line;
  door.io.events = &events;
  door.io.files = &files;
  door.io.probes = &probes;
  door.visit.clock = StartVisitClock(clock);
  door.session.callerName = "JOHN SMITH";
  SetSecondsLeft(door.session, "3600");
  SetAnsiFlag(door.session, "1");
  SetLocalFlag(door.session, "0");
  door.session.connectionText = "38400";
  door.player.name = "JOHN SMITH";
  door.player.lastPlayed = clock.today;
  door.visit.tally.dailyPlaysChecked = true;  // as after start-up
  door.config.bbsName = "THE BOARD";
  door.config.ansiBulletinPath = "HIGHANSI.TXT";
  door.config.plainBulletinPath = "HIGHPLAIN.TXT";
  SetPlaysPerDay(door.config, "5");
  door.config.purgeDays = 30;
}

// Sets the resulting state directly instead of opening the line, so line.opens stays untouched.
void TestDoor::OpenRemote() {
  line.open = true;
  door.port.kind = PortState::Kind::kStdio;
  door.port.carrierWatch = 2;
  door.visit.start.consoleChannelOpen = true;
}

void TestDoor::OpenLocal() {
  SetLocalFlag(door.session, "1");
  door.port.kind = PortState::Kind::kNone;
  door.port.carrierWatch = 0;
  door.visit.start.consoleChannelOpen = true;
}

// Catches VisitEnd alone; any other exception goes on to the test.
int TestDoor::Run(const std::function<void()>& f) {
  try {
    f();
  } catch (const VisitEnd& end) {
    return EndVisit(door, end);
  }
  return -1;
}

// Emptying line.out also restarts the count that dropAfterBytes is compared with.
std::string TestDoor::TakeCallerBytes() {
  std::string s;
  s.swap(line.out);
  return s;
}

}  // namespace quentar::test

namespace quentar::test {

Status FailingFiles::ListFiles(const std::string& dir,
                               std::vector<std::string>& names) {
  if (Status s = Check("listing", dir); !s.ok()) return s;
  return ForwardingFiles::ListFiles(dir, names);
}

Status FailingFiles::RemoveFile(const std::string& path) {
  if (Status s = Check("removing", path); !s.ok()) return s;
  return ForwardingFiles::RemoveFile(path);
}

// Rules are matched against the old name only; one that names just the target does not fire.
Status FailingFiles::RenameNew(const std::string& from, const std::string& to) {
  if (Status s = Check("renaming", from); !s.ok()) return s;
  return ForwardingFiles::RenameNew(from, to);
}

Status FailingFiles::CreateNew(const std::string& path,
                               std::string_view bytes) {
  if (Status s = Check("creating", path); !s.ok()) return s;
  if (Status s = Cut("creating", path, bytes); !s.ok()) {
    // Creates the file with whatever fits, possibly nothing, so the failed call leaves a partial
    // file behind.
    if (Status part = ForwardingFiles::CreateNew(path, bytes); !part.ok()) {
      return part;
    }
    return s;
  }
  return ForwardingFiles::CreateNew(path, bytes);
}

}  // namespace quentar::test
