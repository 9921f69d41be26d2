#include "platform/posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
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

TEST(ErrorCodeForErrno, MapsEachConditionToTheDoorsCode) {
  struct Case {
    int err;
    ErrorCode code;
  } cases[] = {
      {ENOENT, 53},       {ENOTDIR, 76}, {EACCES, 70}, {EPERM, 70},
      {EROFS, 70},        {EWOULDBLOCK, 70}, {EISDIR, 75},
      {ENAMETOOLONG, 64}, {EINVAL, 64},  {ENOSPC, 61}, {EDQUOT, 61},
      {EMFILE, 67},       {ENFILE, 67},  {EIO, 57},    {ELOOP, 57},
      {EBADF, 57},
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
      {"a\r\nb", {"a", "b"}},           // a last line without its end
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},  // an empty line is a line
      {"a\n\rb", {"a", "", "b"}},      // LF CR is two ends, not one
      {"", {}},
      {"\r\n", {""}},
  };
  TempDir dir;
  PosixFileSystem files(dir.path());
  for (const Case& c : cases) {
    dir.Write("T.TXT", c.text);
    std::vector<std::string> lines{"stale"};
    ASSERT_EQ(files.ReadLines("T.TXT", 0, lines), 0);
    EXPECT_EQ(lines, c.lines) << "text \"" << c.text << "\"";
  }
}

TEST(PosixFiles, ReadLinesStopsAtMaxLinesAndKeepsCp437Bytes) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("T.TXT", "one\r\n\xb3two\x03\r\nthree\r\nfour\r\n");
  std::vector<std::string> lines;
  ASSERT_EQ(files.ReadLines("T.TXT", 2, lines), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "\xb3two\x03"}));
  // Fewer lines than asked for is not an error here: the reader decides.
  ASSERT_EQ(files.ReadLines("T.TXT", 9, lines), 0);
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
      dir.Write("T.TXT", first + "\r\n" + std::string(3 * at, 'y') + "\rz");
      std::vector<std::string> lines;
      ASSERT_EQ(files.ReadLines("T.TXT", 0, lines), 0);
      ASSERT_EQ(lines.size(), 3u) << "CR LF after byte " << at - shift;
      EXPECT_EQ(lines[0], first);
      EXPECT_EQ(lines[1], std::string(3 * at, 'y'));
      EXPECT_EQ(lines[2], "z");
    }
  }
}

// A dropfile that is a pipe still being written: the lines asked for are
// returned without waiting for the rest.
TEST(PosixFiles, ReadLinesStopsReadingOnceItHasItsLines) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  ASSERT_EQ(mkfifo(dir.File("DOOR.SYS").c_str(), 0600), 0);
  std::atomic<bool> readerDone{false}, writerClosed{false};
  std::thread writer([&] {
    int fd = open(dir.File("DOOR.SYS").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "COM1:\r\n38400\r\n8\r\n", 17), 17);
    // Held open until the reader has returned (or long enough to tell).
    for (int i = 0; i < 1000 && !readerDone; ++i) usleep(10000);
    writerClosed = true;
    close(fd);
  });
  std::vector<std::string> lines;
  EXPECT_EQ(files.ReadLines("DOOR.SYS", 2, lines), 0);
  EXPECT_FALSE(writerClosed) << "waited for the end of the file";
  readerDone = true;
  writer.join();
  EXPECT_EQ(lines, (std::vector<std::string>{"COM1:", "38400"}));
}

TEST(PosixFiles, ReadBytesReportsAShortFileAs62) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("DOOR.SYS", "COM1:\r\n");
  std::string out;
  EXPECT_EQ(files.ReadBytes("DOOR.SYS", 4, out), 0);
  EXPECT_EQ(out, "COM1");
  EXPECT_EQ(files.ReadBytes("DOOR.SYS", 8, out), 62);
  EXPECT_EQ(files.ReadBytes("DOOR.SYS", 7, out), 0);
}

TEST(PosixFiles, MissingFileDirectoryAndFolderGiveTheirCodes) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("PLAIN", "x");
  mkdir(dir.File("SUB").c_str(), 0755);
  std::vector<std::string> lines;
  std::string out;
  std::unique_ptr<RecordFile> rec;
  EXPECT_EQ(files.ReadLines("NONE.CFG", 0, lines), 53);
  EXPECT_EQ(files.ReadLines("NODIR/X.CFG", 0, lines), 76);
  EXPECT_EQ(files.ReadLines("PLAIN/X.CFG", 0, lines), 76);
  EXPECT_EQ(files.ReadLines("SUB", 0, lines), 75);
  EXPECT_EQ(files.ReadBytes("NODIR/DOOR.SYS", 1, out), 76);
  EXPECT_EQ(files.WriteFile("NODIR/QUENTAR.ERR", "x"), 76);
  EXPECT_EQ(files.ReplaceFile("NODIR/HIGH.TXT", "x"), 76);
  EXPECT_EQ(files.OpenRecords("NODIR/QUENTAR.USR", LockMode::kShared, rec),
            76);
  EXPECT_EQ(files.OpenRecords("SUB", LockMode::kShared, rec), 75);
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
  ASSERT_EQ(files.ReadLines("DOOR.SYS", 0, lines), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"lower"});
  std::string out;
  ASSERT_EQ(files.ReadBytes("PLAYER.DOC", 4, out), 0);
  EXPECT_EQ(out, "page");
  EXPECT_EQ(files.Resolve("DOOR.SYS"), dir.File("door.sys"));

  // The exact name wins over another spelling.
  dir.Write("DOOR.SYS", "upper\r\n");
  ASSERT_EQ(files.ReadLines("DOOR.SYS", 0, lines), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"upper"});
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
  ASSERT_EQ(files.OpenRecords("QUENTAR.USR", LockMode::kExclusive, rec), 0);
  int64_t length = -1;
  ASSERT_EQ(rec->Length(length), 0);
  EXPECT_EQ(length, 10);
  rec.reset();
  EXPECT_FALSE(dir.Has("QUENTAR.USR"));

  ASSERT_EQ(files.OpenRecords("NEW.USR", LockMode::kExclusive, rec), 0);
  rec.reset();
  EXPECT_TRUE(dir.Has("NEW.USR"));
  EXPECT_EQ(dir.Read("NEW.USR"), "");
  // Written files use the name as given, beside one in another case.
  dir.Write("quentar.err", "old");
  ASSERT_EQ(files.WriteFile("QUENTAR.ERR", "new"), 0);
  EXPECT_EQ(dir.Read("QUENTAR.ERR"), "new");
  EXPECT_EQ(dir.Read("quentar.err"), "old");
}

TEST(PosixFiles, RecordsReadAndWriteAtOffsets) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  std::unique_ptr<RecordFile> rec;
  ASSERT_EQ(files.OpenRecords("QUENTAR.USR", LockMode::kExclusive, rec), 0);
  ASSERT_EQ(rec->Write(0, "AAAAA"), 0);
  ASSERT_EQ(rec->Write(5, "BBBBB"), 0);
  ASSERT_EQ(rec->Write(2, "x"), 0);
  int64_t length = 0;
  ASSERT_EQ(rec->Length(length), 0);
  EXPECT_EQ(length, 10);
  std::string out;
  ASSERT_EQ(rec->Read(0, 10, out), 0);
  EXPECT_EQ(out, "AAxAABBBBB");
  EXPECT_EQ(rec->Read(5, 6, out), 62);  // a torn last record
  EXPECT_EQ(rec->Read(10, 1, out), 62);
  EXPECT_EQ(rec->Read(-1, 1, out), 5);
  EXPECT_EQ(rec->Write(-5, "x"), 5);
  rec.reset();
  EXPECT_EQ(dir.Read("QUENTAR.USR"), "AAxAABBBBB");
}

TEST(PosixFiles, LocksConflictBetweenTwoOpensAndAreReleasedOnClose) {
  TempDir dir;
  PosixFileSystem files(dir.path());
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
    ASSERT_EQ(files.OpenRecords("QUENTAR.USR", c.held, first), 0);
    EXPECT_EQ(files.OpenRecords("QUENTAR.USR", c.wanted, second), c.code);
    EXPECT_EQ(second != nullptr, c.code == 0);
    first.reset();
    second.reset();
    ASSERT_EQ(files.OpenRecords("QUENTAR.USR", c.wanted, second), 0)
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

  ASSERT_EQ(files.ReplaceFile("HIGH.ANS", "new bulletin, longer"), 0);
  EXPECT_EQ(dir.Read("HIGH.ANS"), "new bulletin, longer");
  char old[64] = {};
  EXPECT_EQ(fread(old, 1, sizeof old, reader), 12u);
  EXPECT_EQ(std::string(old), "old bulletin");
  fclose(reader);

  struct stat st;
  ASSERT_EQ(stat(dir.File("HIGH.ANS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(files.ReplaceFile("NEW.ASC", "fresh"), 0);
  EXPECT_EQ(dir.Read("NEW.ASC"), "fresh");
  std::vector<std::string> names = Names(dir);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"HIGH.ANS", "NEW.ASC"}));
}

TEST(PosixFiles, AFailedReplaceRemovesItsTemporary) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  // The target is a directory: the rename fails after the temporary is
  // written.
  mkdir(dir.File("BULL").c_str(), 0755);
  EXPECT_NE(files.ReplaceFile("BULL", "text"), 0);
  std::vector<std::string> names = Names(dir);
  EXPECT_EQ(names, std::vector<std::string>{"BULL"});
  rmdir(dir.File("BULL").c_str());
}

TEST(PosixFiles, WriteFileReplacesAnEarlierLog) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  ASSERT_EQ(files.WriteFile("QUENTAR.ERR", "first, and longer\r\n"), 0);
  ASSERT_EQ(files.WriteFile("QUENTAR.ERR", "second\r\n"), 0);
  EXPECT_EQ(dir.Read("QUENTAR.ERR"), "second\r\n");
}

TEST(PosixFiles, AReadOnlyFileCannotBeOpenedForRecords) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("QUENTAR.USR", "");
  chmod(dir.File("QUENTAR.USR").c_str(), 0444);
  std::unique_ptr<RecordFile> rec;
  EXPECT_EQ(files.OpenRecords("QUENTAR.USR", LockMode::kShared, rec), 70);
}

}  // namespace
}  // namespace quentar::test
