#include "platform/posix/files/files.h"
#include "platform/posix/files/failure.h"
#include "platform/posix/probes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.path().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

// Runs `call` in a child process, so that a call that blocks cannot hang
// the test: its result's code, or -1 when it had not returned after
// `seconds`.
int InChild(const std::function<Status()>& call, int seconds = 3) {
  int fds[2];
  if (pipe(fds) != 0) return -2;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int code = call().code();
    ssize_t put = write(fds[1], &code, sizeof code);
    _exit(put == sizeof code ? 0 : 1);
  }
  close(fds[1]);
  int code = -1;
  pollfd p{fds[0], POLLIN, 0};
  if (poll(&p, 1, seconds * 1000) == 1 &&
      read(fds[0], &code, sizeof code) != sizeof code) {
    code = -2;  // the child died without an answer
  }
  close(fds[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return code;
}

// A pseudo-terminal of the test's own, without echo: its device stands for
// any device a path may lead to. "typed\n" waits on its input side.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      return;
    }
    device_ = ptsname(master_);
    termios t;
    tcgetattr(master_, &t);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(master_, TCSANOW, &t);
    if (write(master_, "typed\n", 6) != 6) device_.clear();
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  const std::string& device() const { return device_; }
  // What the door wrote to the device.
  std::string Written() const {
    char buffer[256];
    ssize_t n = read(master_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  // What is still waiting to be read on the device.
  std::string Waiting() const {
    int fd = open(device_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return "";
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }

 private:
  int master_ = -1;
  std::string device_;
};

// Paths that lead to things other than regular files, in a temporary
// directory: a FIFO with no writer, a directory, the pseudo-terminal's
// device, and links to each.
struct NotRegular {
  NotRegular() {
    mkfifo(dir.File("FIFO").c_str(), 0600);
    mkdir(dir.File("DIR").c_str(), 0755);
    EXPECT_EQ(0, symlink("FIFO", dir.File("TO.FIFO").c_str()));
    EXPECT_EQ(0, symlink(dir.File("DIR").c_str(), dir.File("TO.DIR").c_str()));
    EXPECT_EQ(0, symlink(pty.device().c_str(), dir.File("TO.PTY").c_str()));
  }
  ~NotRegular() { rmdir(dir.File("DIR").c_str()); }
  NotRegular(const NotRegular&) = delete;
  NotRegular& operator=(const NotRegular&) = delete;

  // Each is still what it was, and nothing was written to it or read.
  void ExpectUntouched(size_t othersBeside = 0) const {
    struct stat st;
    ASSERT_EQ(lstat(dir.File("FIFO").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(dir.File("DIR").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_nlink, 2u) << "something was made in the directory";
    for (const char* link : {"TO.FIFO", "TO.DIR", "TO.PTY"}) {
      ASSERT_EQ(lstat(dir.File(link).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(pty.Written(), "");
    EXPECT_EQ(pty.Waiting(), "typed\n");
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.path().c_str())) {
      while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
      closedir(d);
    }
    EXPECT_EQ(names.size(), 7u + othersBeside) << "a file was left beside them";
  }

  static constexpr const char* kPaths[] = {"FIFO", "TO.FIFO", "TO.PTY", "DIR",
                                           "TO.DIR"};
  Pty pty;
  TempDir dir;
};

TEST(ErrorCodeForErrno, MapsEachConditionToTheDoorsCode) {
  struct Case {
    int err;
    ErrorCode code;
  } cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76},     {EACCES, 70}, {EPERM, 70},
      {EROFS, 70},  {EWOULDBLOCK, 70}, {EISDIR, 75}, {ENAMETOOLONG, 64},
      {EINVAL, 64}, {ENOSPC, 61},      {EDQUOT, 61}, {EMFILE, 67},
      {ENFILE, 67}, {EIO, 57},         {ELOOP, 57},  {EBADF, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorCodeForErrno(c.err), c.code) << "errno " << c.err;
  }
}

TEST(PosixFiles, ReadLinesTakesEveryKindOfLineEnd) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},              // a last line without its end
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},  // an empty line is a line
      {"a\n\rb", {"a", "", "b"}},          // LF CR is two ends, not one
      {"", {}},
      {"\r\n", {""}},
  };
  TempDir dir;
  PosixFileSystem files(dir.path());
  for (const Case& c : cases) {
    dir.Write("T.TXT", c.text);
    std::vector<std::string> lines{"stale"};
    ASSERT_EQ(files.ReadLines("T.TXT", 0, lines).code(), 0);
    EXPECT_EQ(lines, c.lines) << "text \"" << c.text << "\"";
  }
}

TEST(PosixFiles, ReadLinesStopsAtMaxLinesAndKeepsCp437Bytes) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("T.TXT", "one\r\n\xb3two\x03\r\nthree\r\nfour\r\n");
  std::vector<std::string> lines;
  ASSERT_EQ(files.ReadLines("T.TXT", 2, lines).code(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "\xb3two\x03"}));
  // Fewer lines than asked for is not an error here: the reader decides.
  ASSERT_EQ(files.ReadLines("T.TXT", 9, lines).code(), 0);
  EXPECT_EQ(lines.size(), 4u);
}

// The file is read in pieces: a line end split between two reads is still
// one end, and a line may be longer than any one read.
TEST(PosixFiles, ReadLinesJoinsWhatOneReadSplits) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  for (size_t at : {4096, 8192, 16384, 65536}) {
    for (size_t shift : {0, 1, 2}) {
      std::string first(at - shift, 'x');
      std::string second(std::min(3 * at, kMostLineBytes), 'y');
      dir.Write("T.TXT", first + "\r\n" + second + "\rz");
      std::vector<std::string> lines;
      ASSERT_EQ(files.ReadLines("T.TXT", 0, lines).code(), 0);
      ASSERT_EQ(lines.size(), 3u) << "CR LF after byte " << at - shift;
      EXPECT_EQ(lines[0], first);
      EXPECT_EQ(lines[1], second);
      EXPECT_EQ(lines[2], "z");
    }
  }
}

// Bytes this process has had read() and pread() return so far.
long BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// The configuration and dropfile readers ask for their first lines only:
// the rest of a long file is not read.
TEST(PosixFiles, ReadLinesReadsNoFurtherThanTheLinesAskedFor) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  std::string rest;
  for (int i = 0; i < 100000; ++i) rest += "more of the file\r\n";
  dir.Write("DOOR.SYS", "COM1:\r\n38400\r\n" + rest);
  if (BytesReadSoFar() < 0) GTEST_SKIP() << "no read count for this process";
  std::vector<std::string> lines;
  long before = BytesReadSoFar();
  ASSERT_EQ(files.ReadLines("DOOR.SYS", 2, lines).code(), 0);
  long read = BytesReadSoFar() - before;
  EXPECT_EQ(lines, (std::vector<std::string>{"COM1:", "38400"}));
  EXPECT_LT(read, 64 * 1024) << "of a file of " << rest.size() + 14;
}

// A line longer than kMostLineBytes keeps its first kMostLineBytes bytes;
// the rest of it is passed over, and the lines after it are whole.
TEST(PosixFiles, ReadLinesCutsAnOverlongLine) {
  const std::string most(kMostLineBytes, 'x');
  const std::string over(3 * kMostLineBytes + 7, 'y');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {most + "\r\nnext\r\n", {most, "next"}},
      {most + over + "\r\nnext\r\n", {most, "next"}},
      {most + over + "\rnext", {most, "next"}},
      {most + "\r\n" + most + over, {most, most}},
      {over, {std::string(kMostLineBytes, 'y')}},  // a line that never ends
      {"a\r\n" + over + "\n\nb",
       {"a", over.substr(0, kMostLineBytes), "", "b"}},
  };
  TempDir dir;
  PosixFileSystem files(dir.path());
  int i = 0;
  for (const Case& c : cases) {
    dir.Write("T.TXT", c.text);
    std::vector<std::string> lines;
    ASSERT_EQ(files.ReadLines("T.TXT", 0, lines).code(), 0);
    ASSERT_EQ(lines.size(), c.lines.size()) << "case " << i;
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].size(), c.lines[k].size())
          << "case " << i << " line " << k;
      EXPECT_TRUE(lines[k] == c.lines[k]) << "case " << i << " line " << k;
    }
    ++i;
  }
}

// A configuration, dropfile or instructions path that leads to a device, a
// FIFO or a directory: 54 at once, nothing read from it (a FIFO without a
// writer does not hold the door in open()), and Exists still says there is
// something, so that the reader reports the error.
TEST(PosixFiles, ReadingWhatIsNotARegularFileGives54WithoutReading) {
  NotRegular odd;
  PosixFileSystem files(odd.dir.path());
  for (const char* path : NotRegular::kPaths) {
    EXPECT_EQ(InChild([&] {
                std::vector<std::string> lines;
                return files.ReadLines(path, 0, lines);
              }),
              54)
        << path;
    EXPECT_EQ(InChild([&] {
                std::vector<std::string> lines;
                return files.ReadLines(path, 1, lines);
              }),
              54)
        << path;
    EXPECT_EQ(InChild([&] {
                std::string out;
                return files.ReadBytes(path, 3, out);
              }),
              54)
        << path;
    bool isDir = std::string(path).find("DIR") != std::string::npos;
    EXPECT_EQ(files.Exists(path), !isDir) << path;
  }
  odd.ExpectUntouched();

  // A link to a regular file is read as the file.
  odd.dir.Write("real.cfg", "line\r\n");
  ASSERT_EQ(symlink("real.cfg", odd.dir.File("QUENTAR.CFG").c_str()), 0);
  std::vector<std::string> lines;
  EXPECT_EQ(files.ReadLines("QUENTAR.CFG", 0, lines).code(), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"line"});
  std::string out;
  EXPECT_EQ(files.ReadBytes("quentar.cfg", 4, out).code(), 0);
  EXPECT_EQ(out, "line");
}

TEST(PosixFiles, ReadBytesReportsAShortFileAs62) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("DOOR.SYS", "COM1:\r\n");
  std::string out;
  EXPECT_EQ(files.ReadBytes("DOOR.SYS", 4, out).code(), 0);
  EXPECT_EQ(out, "COM1");
  EXPECT_EQ(files.ReadBytes("DOOR.SYS", 8, out).code(), 62);
  EXPECT_EQ(files.ReadBytes("DOOR.SYS", 7, out).code(), 0);
}

TEST(PosixFiles, MissingFileDirectoryAndFolderGiveTheirCodes) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("PLAIN", "x");
  mkdir(dir.File("SUB").c_str(), 0755);
  std::vector<std::string> lines;
  std::string out;
  std::unique_ptr<RecordFile> rec;
  EXPECT_EQ(files.ReadLines("NONE.CFG", 0, lines).code(), 53);
  EXPECT_EQ(files.ReadLines("NODIR/X.CFG", 0, lines).code(), 76);
  EXPECT_EQ(files.ReadLines("PLAIN/X.CFG", 0, lines).code(), 76);
  EXPECT_EQ(files.ReadLines("SUB", 0, lines).code(), 54);
  EXPECT_EQ(files.ReadBytes("NODIR/DOOR.SYS", 1, out).code(), 76);
  EXPECT_EQ(files.WriteFile("NODIR/QUENTAR.ERR", "x").code(), 76);
  EXPECT_EQ(files.ReplaceFile("NODIR/HIGH.TXT", "x").code(), 76);
  EXPECT_EQ(
      files.OpenRecords("NODIR/QUENTAR.USR", LockMode::kShared, rec).code(),
      76);
  EXPECT_EQ(files.OpenRecords("SUB", LockMode::kShared, rec).code(), 54);
  EXPECT_EQ(rec, nullptr);
  EXPECT_FALSE(files.Exists("SUB"));
  EXPECT_FALSE(files.Exists("NONE.CFG"));
  rmdir(dir.File("SUB").c_str());
}

TEST(PosixFiles, AFileInAnotherCaseIsFoundForReading) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("door.sys", "lower\r\n");
  dir.Write("Player.Doc", "page\r\n");
  std::vector<std::string> lines;
  EXPECT_TRUE(files.Exists("DOOR.SYS"));
  ASSERT_EQ(files.ReadLines("DOOR.SYS", 0, lines).code(), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"lower"});
  std::string out;
  ASSERT_EQ(files.ReadBytes("PLAYER.DOC", 4, out).code(), 0);
  EXPECT_EQ(out, "page");
  EXPECT_EQ(files.Resolve("DOOR.SYS"), dir.File("door.sys"));

  // The exact name wins over another spelling.
  dir.Write("DOOR.SYS", "upper\r\n");
  ASSERT_EQ(files.ReadLines("DOOR.SYS", 0, lines).code(), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"upper"});
}

// True when a reader opened the FIFO at `path` within `seconds`: a writer
// waits in its open until one does.
bool FifoOpenedWithin(const std::string& path, double seconds,
                      const std::function<void()>& reader) {
  std::atomic<bool> opened{false};
  std::thread writer([&] {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    opened = true;
    if (fd >= 0) close(fd);
  });
  // The writer in its open before the reader starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  reader();
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!opened && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool byReader = opened;
  // Lets the writer out of its open when the reader never came.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (fd >= 0) close(fd);
  return byReader;
}

// Every look asks the disk: nothing a look found earlier hides a change.
// A dropfile swapped for a FIFO after it was identified is refused without
// being opened; a file made where a look found none is read; a change made
// through an open pass, or by a replace, is seen by the next look.
TEST(PosixFiles, EveryLookSeesTheChangesBeforeIt) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  PosixProbes probes(dir.path());
  dir.Write("DOOR.SYS", "old\r\n");
  ASSERT_TRUE(files.Identify("DOOR.SYS").exists);
  ASSERT_EQ(probes.LookAt("DOOR.SYS").kind, PathFacts::Kind::kFile);
  ASSERT_EQ(unlink(dir.File("DOOR.SYS").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("DOOR.SYS").c_str(), 0600), 0);
  std::vector<std::string> lines;
  Status read;
  EXPECT_FALSE(FifoOpenedWithin(dir.File("DOOR.SYS"), 0.2, [&] {
    read = files.ReadLines("DOOR.SYS", 0, lines);
  })) << "a FIFO put where a file was looked at is not opened";
  EXPECT_EQ(read.code(), kErrBadFileMode);
  EXPECT_EQ(probes.LookAt("DOOR.SYS").kind, PathFacts::Kind::kOther);

  EXPECT_FALSE(files.Identify("PLAYER.DOC").exists);
  dir.Write("PLAYER.DOC", "page\r\n");
  ASSERT_EQ(files.ReadLines("PLAYER.DOC", 0, lines).code(), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"page"});

  dir.Write("QUENTAR.USR", "");
  {
    std::unique_ptr<RecordFile> records;
    ASSERT_EQ(
        files.OpenRecords("QUENTAR.USR", LockMode::kExclusive, records).code(),
        0);
    EXPECT_EQ(probes.LookAt("QUENTAR.USR").bytes, 0);
    ASSERT_EQ(records->Write(0, std::string(75, 'x')).code(), 0);
    EXPECT_EQ(probes.LookAt("QUENTAR.USR").bytes, 75);
    const FileIdentity before = files.Identify("QUENTAR.USR");
    ASSERT_EQ(records->ReplaceAll(std::string(150, 'y')).code(), 0);
    EXPECT_FALSE(SameIdentity(before, files.Identify("QUENTAR.USR")))
        << "the pass's new file is the one the path names now";
    EXPECT_EQ(probes.LookAt("QUENTAR.USR").bytes, 150);
  }
  EXPECT_EQ(probes.LookAt("PLAYER.DOC").bytes, 6);
  ASSERT_EQ(files.ReplaceFile("PLAYER.DOC", "longer page\r\n").code(), 0);
  EXPECT_EQ(probes.LookAt("PLAYER.DOC").bytes, 13);
}

// The other-case look-up follows every change to a directory's names.
TEST(PosixFiles, TheOtherCaseLookUpFollowsEveryChange) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  std::string out;
  EXPECT_FALSE(files.Exists("PLAYER.DOC"));
  dir.Write("player.doc", "one");
  EXPECT_TRUE(files.Exists("PLAYER.DOC"));
  ASSERT_EQ(files.ReadBytes("PLAYER.DOC", 3, out).code(), 0);
  EXPECT_EQ(out, "one");
  EXPECT_EQ(files.Resolve("PLAYER.DOC"), dir.File("player.doc"));
  // Renamed to another spelling, then to one before it in byte order.
  ASSERT_EQ(
      rename(dir.File("player.doc").c_str(), dir.File("Player.doc").c_str()),
      0);
  EXPECT_EQ(files.Resolve("PLAYER.DOC"), dir.File("Player.doc"));
  dir.Write("PLAYER.doc", "two");
  EXPECT_EQ(files.Resolve("PLAYER.DOC"), dir.File("PLAYER.doc"));
  ASSERT_EQ(files.ReadBytes("PLAYER.DOC", 3, out).code(), 0);
  EXPECT_EQ(out, "two");
  // Gone in every spelling: missing again, for reading and for identity.
  ASSERT_EQ(unlink(dir.File("PLAYER.doc").c_str()), 0);
  ASSERT_EQ(unlink(dir.File("Player.doc").c_str()), 0);
  EXPECT_FALSE(files.Exists("PLAYER.DOC"));
  EXPECT_EQ(files.ReadBytes("PLAYER.DOC", 3, out).code(), kErrFileNotFound);
  EXPECT_FALSE(files.Identify("PLAYER.DOC").exists);
  EXPECT_TRUE(files.SameFile("PLAYER.DOC", "player.doc"));
  // The exact name made by another node is found at once.
  dir.Write("PLAYER.DOC", "three");
  EXPECT_TRUE(files.Identify("player.doc").exists);
  EXPECT_TRUE(files.SameFile("PLAYER.DOC", "player.doc"));
}

TEST(PosixFiles, CaseFallbackWorksForAbsolutePathsAndNotForOtherNames) {
  TempDir dir;
  PosixFileSystem files;  // working directory: paths given in full
  dir.Write("chain.txt", "x\r\n");
  EXPECT_TRUE(files.Exists(dir.File("CHAIN.TXT")));
  EXPECT_FALSE(files.Exists(dir.File("CHAIN.TX")));
  EXPECT_FALSE(files.Exists(dir.File("CHAIN.TXT2")));
}

TEST(PosixFiles, RecordsOfAnotherCaseAreOpenedButNewFilesKeepTheirName) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("quentar.usr", "0123456789");
  std::unique_ptr<RecordFile> rec;
  ASSERT_EQ(files.OpenRecords("QUENTAR.USR", LockMode::kExclusive, rec).code(),
            0);
  int64_t length = -1;
  ASSERT_EQ(rec->Length(length).code(), 0);
  EXPECT_EQ(length, 10);
  rec.reset();
  EXPECT_FALSE(dir.Has("QUENTAR.USR"));

  ASSERT_EQ(files.OpenRecords("NEW.USR", LockMode::kExclusive, rec).code(), 0);
  rec.reset();
  EXPECT_TRUE(dir.Has("NEW.USR"));
  EXPECT_EQ(dir.Read("NEW.USR"), "");
  // Written files use the name as given, beside one in another case.
  dir.Write("quentar.err", "old");
  ASSERT_EQ(files.WriteFile("QUENTAR.ERR", "new").code(), 0);
  EXPECT_EQ(dir.Read("QUENTAR.ERR"), "new");
  EXPECT_EQ(dir.Read("quentar.err"), "old");
}

TEST(PosixFiles, RecordsReadAndWriteAtOffsets) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  std::unique_ptr<RecordFile> rec;
  ASSERT_EQ(files.OpenRecords("QUENTAR.USR", LockMode::kExclusive, rec).code(),
            0);
  ASSERT_EQ(rec->Write(0, "AAAAA").code(), 0);
  ASSERT_EQ(rec->Write(5, "BBBBB").code(), 0);
  ASSERT_EQ(rec->Write(2, "x").code(), 0);
  int64_t length = 0;
  ASSERT_EQ(rec->Length(length).code(), 0);
  EXPECT_EQ(length, 10);
  std::string out;
  ASSERT_EQ(rec->Read(0, 10, out).code(), 0);
  EXPECT_EQ(out, "AAxAABBBBB");
  EXPECT_EQ(rec->Read(5, 6, out).code(), 62);  // a torn last record
  EXPECT_EQ(rec->Read(10, 1, out).code(), 62);
  EXPECT_EQ(rec->Read(-1, 1, out).code(), 5);
  EXPECT_EQ(rec->Write(-5, "x").code(), 5);
  rec.reset();
  EXPECT_EQ(dir.Read("QUENTAR.USR"), "AAxAABBBBB");
}

// A user file that is (or links to) a device, a FIFO or a directory is not
// kept: 54, rather than saves that report success while nothing is kept.
TEST(PosixFiles, RecordsOfWhatIsNotARegularFileGive54WithoutWriting) {
  NotRegular odd;
  PosixFileSystem files(odd.dir.path());
  for (const char* path : NotRegular::kPaths) {
    EXPECT_EQ(InChild([&] {
                std::unique_ptr<RecordFile> rec;
                Status s = files.OpenRecords(path, LockMode::kExclusive, rec);
                if (s.ok()) s = rec->Write(0, "A PLAYER");
                return s;
              }),
              54)
        << path;
  }
  odd.ExpectUntouched();

  // Through a link to a regular file, and a dangling link that names the
  // file to create: the records go to that file and the link stays.
  odd.dir.Write("users.dat", "");
  ASSERT_EQ(symlink("users.dat", odd.dir.File("QUENTAR.USR").c_str()), 0);
  ASSERT_EQ(symlink("new.dat", odd.dir.File("NEW.USR").c_str()), 0);
  for (const char* link : {"QUENTAR.USR", "NEW.USR"}) {
    std::unique_ptr<RecordFile> rec;
    ASSERT_EQ(files.OpenRecords(link, LockMode::kExclusive, rec).code(), 0)
        << link;
    EXPECT_EQ(rec->Write(0, "A PLAYER").code(), 0);
    EXPECT_EQ(rec->Sync().code(), 0);
  }
  EXPECT_EQ(odd.dir.Read("users.dat"), "A PLAYER");
  EXPECT_EQ(odd.dir.Read("new.dat"), "A PLAYER");
  struct stat st;
  ASSERT_EQ(lstat(odd.dir.File("QUENTAR.USR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(PosixFiles, LocksConflictBetweenTwoOpensAndAreReleasedOnClose) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  files.set_lock_wait_seconds(0);
  struct Case {
    LockMode held, wanted;
    ErrorCode code;
  } cases[] = {
      {LockMode::kShared, LockMode::kShared, 0},
      {LockMode::kShared, LockMode::kExclusive, 70},
      {LockMode::kExclusive, LockMode::kShared, 70},
      {LockMode::kExclusive, LockMode::kExclusive, 70},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RecordFile> first, second;
    ASSERT_EQ(files.OpenRecords("QUENTAR.USR", c.held, first).code(), 0);
    EXPECT_EQ(files.OpenRecords("QUENTAR.USR", c.wanted, second).code(),
              c.code);
    EXPECT_EQ(second != nullptr, c.code == 0);
    first.reset();
    second.reset();
    ASSERT_EQ(files.OpenRecords("QUENTAR.USR", c.wanted, second).code(), 0)
        << "the lock outlived its record file";
  }
}

TEST(PosixFiles, ReplaceFileSwapsTheWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("HIGH.ANS", "old bulletin");
  chmod(dir.File("HIGH.ANS").c_str(), 0644);
  // A reader holding the old file keeps seeing all of the old one.
  FILE* reader = fopen(dir.File("HIGH.ANS").c_str(), "rb");
  ASSERT_NE(reader, nullptr);

  ASSERT_EQ(files.ReplaceFile("HIGH.ANS", "new bulletin, longer").code(), 0);
  EXPECT_EQ(dir.Read("HIGH.ANS"), "new bulletin, longer");
  char old[64] = {};
  EXPECT_EQ(fread(old, 1, sizeof old, reader), 12u);
  EXPECT_EQ(std::string(old), "old bulletin");
  fclose(reader);

  struct stat st;
  ASSERT_EQ(stat(dir.File("HIGH.ANS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(files.ReplaceFile("NEW.ASC", "fresh").code(), 0);
  EXPECT_EQ(dir.Read("NEW.ASC"), "fresh");
  std::vector<std::string> names = Names(dir);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"HIGH.ANS", "NEW.ASC"}));
}

// A bulletin path that leads to a device, a FIFO or a directory is refused
// with 54 and nothing is put in its place (as root, a rename over /dev/null
// would have replaced the system's /dev/null), nor left beside it.
TEST(PosixFiles, ReplacingWhatIsNotARegularFileGives54AndTouchesNothing) {
  NotRegular odd;
  PosixFileSystem files(odd.dir.path());
  for (const char* path : NotRegular::kPaths) {
    EXPECT_EQ(InChild([&] { return files.ReplaceFile(path, "bulletin"); }), 54)
        << path;
  }
  odd.ExpectUntouched();
}

// Boards link bulletins into their text directories: the file the link
// leads to (through a chain of links, relative or absolute) is replaced in
// its own directory, with its permissions, and the links stay as they are.
TEST(PosixFiles, ReplaceFileFollowsLinksAndKeepsThem) {
  TempDir dir, text;
  PosixFileSystem files(dir.path());
  text.Write("high.ans", "old");
  chmod(text.File("high.ans").c_str(), 0640);
  ASSERT_EQ(symlink(text.File("high.ans").c_str(), dir.File("HOP").c_str()), 0);
  ASSERT_EQ(symlink("HOP", dir.File("HIGH.ANS").c_str()), 0);
  ASSERT_EQ(files.ReplaceFile("HIGH.ANS", "new bulletin").code(), 0);
  EXPECT_EQ(text.Read("high.ans"), "new bulletin");
  struct stat st;
  ASSERT_EQ(stat(text.File("high.ans").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  char target[256] = {};
  ASSERT_GT(readlink(dir.File("HIGH.ANS").c_str(), target, sizeof target - 1),
            0);
  EXPECT_EQ(std::string(target), "HOP");
  ASSERT_GT(readlink(dir.File("HOP").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), text.File("high.ans"));
  EXPECT_EQ(Names(text), std::vector<std::string>{"high.ans"});

  // A dangling link: the file it names is created.
  ASSERT_EQ(symlink(text.File("low.asc").c_str(), dir.File("LOW.ASC").c_str()),
            0);
  ASSERT_EQ(files.ReplaceFile("LOW.ASC", "plain").code(), 0);
  EXPECT_EQ(text.Read("low.asc"), "plain");
  ASSERT_EQ(lstat(dir.File("LOW.ASC").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A chain that never ends is an error, not a hang.
  ASSERT_EQ(symlink("LOOP.B", dir.File("LOOP.A").c_str()), 0);
  ASSERT_EQ(symlink("LOOP.A", dir.File("LOOP.B").c_str()), 0);
  EXPECT_NE(files.ReplaceFile("LOOP.A", "x").code(), 0);
  ASSERT_EQ(lstat(dir.File("LOOP.A").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A child that has exited and been waited for: its pid runs nothing.
pid_t DeadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// A door killed in the middle of a replace leaves its temporary; the next
// replace of that file removes it, and only it: not a running process's,
// not another file's, not anything named otherwise.
TEST(PosixFiles, ReplaceFileRemovesTheTemporariesOfDeadDoors) {
  TempDir dir, text;
  PosixFileSystem files(dir.path());
  int hold[2];
  ASSERT_EQ(pipe(hold), 0);
  pid_t running = fork();
  if (running == 0) {  // runs until the pipe is closed
    char c;
    close(hold[1]);
    ssize_t r = read(hold[0], &c, 1);
    _exit(r < 0 ? 1 : 0);
  }
  close(hold[0]);
  const std::string dead = std::to_string(DeadPid());
  const std::string mine = std::to_string(getpid());
  const std::string live = std::to_string(running);
  const std::vector<std::string> kept = {
      ".HIGH.ANS." + mine + ".1.tmp",    // this process's
      ".HIGH.ANS." + live + ".3.tmp",    // another running door's
      ".OTHER.ANS." + dead + ".1.tmp",   // another file's
      ".HIGH.ANS.X." + dead + ".1.tmp",  // another file's too
      "HIGH.ANS." + dead + ".1.tmp",     // not hidden
      ".HIGH.ANS." + dead + ".1.tmp.bak", ".HIGH.ANS." + dead + ".tmp",
      ".HIGH.ANS." + dead + ".x.tmp",     ".HIGH.ANS.0" + dead + "x.1.tmp",
  };
  for (const std::string& name : kept) text.Write(name, "keep");
  text.Write(".HIGH.ANS." + dead + ".1.tmp", "half a bulletin");
  text.Write(".HIGH.ANS." + dead + ".22.tmp", "half a bulletin");
  ASSERT_EQ(mkdir(text.File(".HIGH.ANS." + dead + ".2.tmp").c_str(), 0755), 0);
  ASSERT_EQ(
      symlink(text.File("HIGH.ANS").c_str(), dir.File("HIGH.ANS").c_str()), 0);

  ASSERT_EQ(files.ReplaceFile("HIGH.ANS", "bulletin").code(), 0);
  close(hold[1]);
  waitpid(running, nullptr, 0);

  std::vector<std::string> names = Names(text), expected = kept;
  expected.push_back("HIGH.ANS");
  expected.push_back(".HIGH.ANS." + dead + ".2.tmp");  // a directory
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  rmdir(text.File(".HIGH.ANS." + dead + ".2.tmp").c_str());
}

TEST(PosixFiles, AFailedReplaceRemovesItsTemporary) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  // The target is a directory: the rename fails after the temporary is
  // written.
  mkdir(dir.File("BULL").c_str(), 0755);
  EXPECT_NE(files.ReplaceFile("BULL", "text").code(), 0);
  std::vector<std::string> names = Names(dir);
  EXPECT_EQ(names, std::vector<std::string>{"BULL"});
  rmdir(dir.File("BULL").c_str());
}

TEST(PosixFiles, WriteFileReplacesAnEarlierLog) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  ASSERT_EQ(files.WriteFile("QUENTAR.ERR", "first, and longer\r\n").code(), 0);
  ASSERT_EQ(files.WriteFile("QUENTAR.ERR", "second\r\n").code(), 0);
  EXPECT_EQ(dir.Read("QUENTAR.ERR"), "second\r\n");
}

// The line a writer appends: whose, which, and a length of its own.
std::string LogLine(int node, int k) {
  char head[32];
  snprintf(head, sizeof head, "node %d line %04d ", node, k);
  return head + std::string(static_cast<size_t>((node * 7 + k) % 53), 'p') +
         "\r\n";
}

// Lines of the text, each whole as LogLine wrote it: node and number.
std::vector<std::pair<int, int>> LogLines(const std::string& text) {
  std::vector<std::pair<int, int>> found;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    int node = -1, k = -1;
    if (sscanf(line.c_str(), "node %d line %d", &node, &k) != 2 ||
        line + "\n" != LogLine(node, k)) {
      ADD_FAILURE() << "a mixed or broken line: " << line;
      continue;
    }
    found.emplace_back(node, k);
  }
  return found;
}

// Runs `nodes` processes at once, each appending `lines` LogLines.
void AppendFromNodes(const TempDir& dir, int nodes, int lines, size_t limit) {
  std::vector<pid_t> pids;
  for (int node = 0; node < nodes; ++node) {
    pid_t pid = fork();
    if (pid == 0) {
      PosixFileSystem files(dir.path());
      for (int k = 0; k < lines; ++k) {
        if (!files
                 .AppendFile("QUENTAR.LOG", LogLine(node, k), limit,
                             "QUENTAR.OLD", {})
                 .ok()) {
          _exit(1);
        }
      }
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(PosixFiles, AppendFileLinesFromManyNodesNeverMix) {
  TempDir dir;
  AppendFromNodes(dir, 8, 300, 1 << 30);
  std::vector<std::pair<int, int>> found = LogLines(dir.Read("QUENTAR.LOG"));
  EXPECT_EQ(found.size(), 8u * 300u);
  std::vector<int> next(8, 0);
  for (auto [node, k] : found) {
    ASSERT_TRUE(node >= 0 && node < 8);
    EXPECT_EQ(k, next[static_cast<size_t>(node)]++) << "node " << node;
  }
  EXPECT_FALSE(dir.Has("QUENTAR.OLD"));
}

// Once the log has reached the limit it becomes the old log (replacing an
// older one) and a new log is started: the log never holds more than the
// limit and one line.
TEST(PosixFiles, AppendFileRotatesAtTheLimit) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("QUENTAR.OLD", "an older log\r\n");
  const size_t limit = 100;
  std::string log, old = "an older log\r\n";
  for (int k = 0; k < 30; ++k) {
    std::string line = LogLine(1, k);
    if (log.size() >= limit) {
      old = log;
      log.clear();
    }
    log += line;
    ASSERT_EQ(
        files.AppendFile("QUENTAR.LOG", line, limit, "QUENTAR.OLD", {}).code(),
        0);
    ASSERT_EQ(dir.Read("QUENTAR.LOG"), log) << "after line " << k;
    ASSERT_EQ(dir.Read("QUENTAR.OLD"), old) << "after line " << k;
    EXPECT_LT(log.size(), limit + line.size());
  }
  std::vector<std::string> names = Names(dir);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"QUENTAR.LOG", "QUENTAR.OLD"}));

  // An old log that is the log itself (the same name, a hard link): there
  // is nowhere to rotate to, and the line is still appended.
  ASSERT_EQ(link(dir.File("QUENTAR.LOG").c_str(), dir.File("SAME.LOG").c_str()),
            0);
  for (const char* oldLog : {"QUENTAR.LOG", "SAME.LOG"}) {
    log += "more\r\n";
    ASSERT_EQ(files.AppendFile("QUENTAR.LOG", "more\r\n", 1, oldLog, {}).code(),
              0);
    EXPECT_EQ(dir.Read("QUENTAR.LOG"), log) << oldLog;
  }
}

// Many nodes reaching the limit at once rotate once per full log: a node
// that waited while another rotated appends to the new log instead of
// rotating again (which would put a short log in place of the full one).
TEST(PosixFiles, AppendFileRotatesOnceWhenNodesReachTheLimitTogether) {
  TempDir dir;
  const size_t limit = 2000;
  AppendFromNodes(dir, 8, 600, limit);
  std::string old = dir.Read("QUENTAR.OLD"), log = dir.Read("QUENTAR.LOG");
  EXPECT_GE(old.size(), limit);
  EXPECT_LT(old.size(), limit + 80);
  EXPECT_LT(log.size(), limit + 80);
  std::vector<std::pair<int, int>> found = LogLines(old);
  for (auto line : LogLines(log)) found.push_back(line);
  std::vector<int> last(8, -1);
  for (auto [node, k] : found) {
    ASSERT_TRUE(node >= 0 && node < 8);
    EXPECT_GT(k, last[static_cast<size_t>(node)]) << "node " << node;
    last[static_cast<size_t>(node)] = k;
  }
}

// Another node's append holds the lock for a moment: this one waits for
// it, and gives up with 70 when it lasts too long.
TEST(PosixFiles, AppendFileWaitsForTheLockWithinBounds) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("QUENTAR.LOG", "first\r\n");
  int other = open(dir.File("QUENTAR.LOG").c_str(), O_RDONLY);
  ASSERT_EQ(flock(other, LOCK_EX), 0);

  files.set_append_lock_seconds(0.3);
  EXPECT_EQ(
      files.AppendFile("QUENTAR.LOG", "second\r\n", 1000, "OLD", {}).code(),
      70);
  EXPECT_EQ(dir.Read("QUENTAR.LOG"), "first\r\n");

  files.set_append_lock_seconds(5);
  std::thread release([other] {
    usleep(200000);
    close(other);
  });
  EXPECT_EQ(
      files.AppendFile("QUENTAR.LOG", "second\r\n", 1000, "OLD", {}).code(), 0);
  release.join();
  EXPECT_EQ(dir.Read("QUENTAR.LOG"), "first\r\nsecond\r\n");
}

// A log path that leads to a device, a FIFO or a directory: 54; an old-log
// path that does: the log stops (71). Nothing written or renamed.
TEST(PosixFiles, AppendingToWhatIsNotARegularFileGives54) {
  NotRegular odd;
  PosixFileSystem files(odd.dir.path());
  odd.dir.Write("FULL.LOG", "a full log\r\n");
  for (const char* path : NotRegular::kPaths) {
    EXPECT_EQ(InChild([&] {
                return files.AppendFile(path, "line\r\n", 1000, "OLD.LOG", {});
              }),
              54)
        << path;
    EXPECT_EQ(InChild([&] {
                return files.AppendFile("FULL.LOG", "line\r\n", 5, path, {});
              }),
              71)
        << "old log " << path;
  }
  EXPECT_EQ(odd.dir.Read("FULL.LOG"), "a full log\r\n");
  odd.ExpectUntouched(1);
}

TEST(PosixFiles, SameFileComparesFilesOnDiskElseTidiedPaths) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("HIGH.ANS", "x");
  dir.Write("other.ans", "y");
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("HIGH.ANS", dir.File("LINK.ANS").c_str()), 0);
  ASSERT_EQ(symlink("sub", dir.File("TEXT").c_str()), 0);
  ASSERT_EQ(symlink("LATER.ANS", dir.File("DANGLE.ANS").c_str()), 0);
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      // Both there: the same file on disk.
      {"HIGH.ANS", "HIGH.ANS", true},
      {"HIGH.ANS", "high.ans", true},
      {"HIGH.ANS", "LINK.ANS", true},
      {"HIGH.ANS", "./HIGH.ANS", true},
      {"HIGH.ANS", "sub/../HIGH.ANS", true},
      {"HIGH.ANS", dir.File("HIGH.ANS"), true},
      {"HIGH.ANS", "other.ans", false},
      // One there and one not.
      {"HIGH.ANS", "NEW.ANS", false},
      {"NEW.ANS", "HIGH.ANS", false},
      // Neither there: the tidied paths, the name in any case.
      {"NEW.ANS", "NEW.ANS", true},
      {"NEW.ANS", "new.ans", true},
      {"NEW.ANS", ".//./NEW.ANS", true},
      {"NEW.ANS", "sub/../NEW.ANS", true},
      {"NEW.ANS", dir.File("NEW.ANS"), true},
      {"sub/NEW.ANS", "TEXT/NEW.ANS", true},
      {"sub/NEW.ANS", "SUB/NEW.ANS", false},  // directories keep their case
      {"sub/NEW.ANS", "NEW.ANS", false},
      {"NEW.ANS", "NEW.ASC", false},
      {"NODIR/A.ANS", "NODIR/./a.ans", true},
      {"NODIR/A.ANS", "NODIR/B.ANS", false},
      {"DANGLE.ANS", "LATER.ANS", true},  // the file the link will make
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files.SameFile(c.a, c.b), c.same) << c.a << " and " << c.b;
    EXPECT_EQ(files.SameFile(c.b, c.a), c.same) << c.b << " and " << c.a;
  }
  unlink(dir.File("TEXT").c_str());
  rmdir(dir.File("sub").c_str());
}

// A file to be made is known by its directory, whatever path leads there:
// the same directory moved meanwhile still names the same file to make.
TEST(PosixFiles, AFileToBeMadeIsKnownByItsDirectory) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("other").c_str(), 0755), 0);
  const FileIdentity before = files.Identify("sub/NEW.ANS");
  ASSERT_FALSE(before.exists);
  ASSERT_EQ(rename(dir.File("sub").c_str(), dir.File("moved").c_str()), 0);
  EXPECT_TRUE(SameIdentity(before, files.Identify("moved/new.ans")));
  EXPECT_FALSE(SameIdentity(before, files.Identify("other/NEW.ANS")));
  EXPECT_FALSE(SameIdentity(before, files.Identify("moved/OLD.ANS")));
  // Made meanwhile: the file itself, never the name to make.
  dir.Write("moved/NEW.ANS", "x");
  EXPECT_TRUE(files.Identify("moved/NEW.ANS").exists);
  EXPECT_FALSE(SameIdentity(before, files.Identify("moved/NEW.ANS")));
  unlink(dir.File("moved/NEW.ANS").c_str());
  rmdir(dir.File("moved").c_str());
  rmdir(dir.File("other").c_str());
}

// The error log says what failed: what the door was doing, on which file
// (in full) and why.
TEST(PosixFiles, EachFailureLeavesItsTextForTheErrorLog) {
  TempDir dir;
  PosixFileSystem files(dir.path()), otherNode(dir.path());
  files.set_append_lock_seconds(0.1);
  files.set_lock_wait_seconds(0);
  dir.Write("SHORT", "1234");
  dir.Write("BIG.LOG", "a full log\r\n");
  ASSERT_EQ(mkdir(dir.File("SUB").c_str(), 0755), 0);
  const std::string d = dir.path();
  std::unique_ptr<RecordFile> held, rec;
  ASSERT_EQ(
      otherNode.OpenRecords("HELD.USR", LockMode::kExclusive, held).code(), 0);
  int logHolder = open(dir.File("HELD.LOG").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(logHolder, LOCK_EX), 0);
  ASSERT_EQ(files.OpenRecords("QUENTAR.USR", LockMode::kExclusive, rec).code(),
            0);
  std::vector<std::string> lines;
  std::string out;

  struct Case {
    std::function<Status()> call;
    ErrorCode code;
    std::string text;
  } cases[] = {
      {[&] { return files.ReadLines("quentar.cfg", 0, lines); }, 53,
       "reading " + d + "/quentar.cfg: No such file or directory"},
      {[&] { return files.ReadLines("NODIR/X.CFG", 0, lines); }, 76,
       "reading " + d + "/NODIR/X.CFG: No such file or directory"},
      {[&] { return files.ReadLines("SUB", 0, lines); }, 54,
       "reading " + d + "/SUB: Not a regular file"},
      {[&] { return files.ReadBytes("SHORT", 8, out); }, 62,
       "reading " + d + "/SHORT: the file ends after 4 of 8 bytes"},
      {[&] { return files.WriteFile("SUB", "log"); }, 75,
       "writing " + d + "/SUB: Is a directory"},
      {[&] { return files.WriteFile("NODIR/QUENTAR.ERR", "log"); }, 76,
       "writing " + d + "/NODIR/QUENTAR.ERR: No such file or directory"},
      {[&] { return files.ReplaceFile("SUB", "bulletin"); }, 54,
       "replacing " + d + "/SUB: Not a regular file"},
      {[&] { return files.ReplaceFile("NODIR/HIGH.ANS", "bulletin"); }, 76,
       "writing " + d + "/NODIR/HIGH.ANS: No such file or directory"},
      {[&] {
         std::unique_ptr<RecordFile> r;
         return files.OpenRecords("SUB", LockMode::kShared, r);
       },
       54, "opening " + d + "/SUB: Not a regular file"},
      {[&] {
         std::unique_ptr<RecordFile> r;
         return files.OpenRecords("HELD.USR", LockMode::kShared, r);
       },
       70, "locking " + d + "/HELD.USR: held by another node"},
      {[&] { return files.AppendFile("SUB", "line", 100, "OLD", {}); }, 54,
       "appending to " + d + "/SUB: Not a regular file"},
      {[&] { return files.AppendFile("HELD.LOG", "line", 100, "OLD", {}); }, 70,
       "locking " + d + "/HELD.LOG: held by another node"},
      {[&] { return files.AppendFile("BIG.LOG", "line", 5, "SUB", {}); }, 71,
       "renaming " + d + "/BIG.LOG over " + d + "/SUB: Not a regular file"},
      {[&] { return rec->Read(0, 75, out); }, 62,
       "reading " + d +
           "/QUENTAR.USR: the file ends after 0 of 75 bytes at offset 0"},
      {[&] { return rec->Read(-75, 75, out); }, 5,
       "reading " + d + "/QUENTAR.USR: a negative offset"},
      {[&] { return rec->Write(int64_t{1} << 62, "A PLAYER"); }, 57,
       "writing " + d + "/QUENTAR.USR: File too large"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const Status status = c.call();
    EXPECT_EQ(status.code(), c.code) << "case " << i;
    EXPECT_EQ(status.message(), c.text) << "case " << i;
    EXPECT_EQ(status.denial().kind, Denial::Kind::kNone) << "case " << i;
    ++i;
  }

  // A success carries nothing, and the next failure only its own text: no
  // call's failure is handed out by a later one.
  const Status missing = files.ReadLines("quentar.cfg", 0, lines);
  const Status read = files.ReadBytes("SHORT", 4, out);
  EXPECT_EQ(read.code(), 0);
  EXPECT_EQ(read.message(), "");
  EXPECT_EQ(rec->Write(0, "A PLAYER").message(), "");
  EXPECT_EQ(missing.message(),
            "reading " + d + "/quentar.cfg: No such file or directory");
  const Status tooShort = files.ReadBytes("SHORT", 8, out);
  EXPECT_EQ(tooShort.message(),
            "reading " + d + "/SHORT: the file ends after 4 of 8 bytes");

  // A relative path is shown in full.
  PosixFileSystem here;
  const Status relative = here.ReadLines("no-such-quentar.cfg", 0, lines);
  EXPECT_EQ(relative.code(), 53);
  std::string cwd(4096, '\0');
  ASSERT_NE(getcwd(cwd.data(), cwd.size()), nullptr);
  cwd.resize(cwd.find('\0'));
  EXPECT_EQ(relative.message(), "reading " + cwd +
                                    "/no-such-quentar.cfg: No such file or "
                                    "directory");

  close(logHolder);
  rmdir(dir.File("SUB").c_str());
}

TEST(PosixFiles, AReadOnlyFileCannotBeOpenedForRecords) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("QUENTAR.USR", "");
  chmod(dir.File("QUENTAR.USR").c_str(), 0444);
  std::unique_ptr<RecordFile> rec;
  const Status refused =
      files.OpenRecords("QUENTAR.USR", LockMode::kShared, rec);
  EXPECT_EQ(refused.code(), 70);
  // Not a lock: the denial says so, and what needs the access.
  EXPECT_EQ(refused.denial().kind, Denial::Kind::kPermission);
  EXPECT_EQ(refused.denial().path, dir.File("QUENTAR.USR"));
  EXPECT_FALSE(refused.denial().reading);
}

}  // namespace
}  // namespace quentar::test
