#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

TEST(ScreenModel, PlacesTextAndColours) {
  ScreenModel s;
  s.Feed("\x1b[2;3H\x1b[0;1;31mAB\x1b[0mC");
  EXPECT_EQ(s.Text(2, 3, 3), "ABC");
  EXPECT_EQ(s.At(2, 3).fg, 1);
  EXPECT_TRUE(s.At(2, 3).bold);
  EXPECT_FALSE(s.At(2, 5).bold);
  EXPECT_EQ(s.cursorRow(), 2);
  EXPECT_EQ(s.cursorCol(), 6);
}

TEST(ScreenModel, ClearHomesAndColumn80Wraps) {
  ScreenModel s;
  s.Feed("\x1b[5;5Hx\x1b[2J");
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorCol(), 1);
  EXPECT_EQ(s.Trimmed(5), "");
  s.Feed("\x1b[3;80HZ");
  EXPECT_EQ(s.cursorRow(), 4);
  EXPECT_EQ(s.cursorCol(), 1);
}

TEST(FakeEvents, WaitStopsAtTheNextScriptedInput) {
  TestDoor t;
  double start = t.clock.mono;
  t.line.Send("x", 2.0);
  t.events.WaitForInput(10);
  EXPECT_DOUBLE_EQ(t.clock.mono, start + 2.0);
  t.events.WaitForInput(0.25);
  EXPECT_DOUBLE_EQ(t.clock.mono, start + 2.25);
}

// The tests of a full or failing disk rely on the fake leaving what a real
// disk would: the bytes up to the cut written, a whole-file replace not at
// all, the count spanning calls, and the next call working again.
TEST(FailingFiles, AWriteCutAfterBytesLeavesWhatARealDiskWould) {
  struct Case {
    const char* what;
    std::function<Status(FileSystem&, std::string_view)> write;
    std::string before;  // the file, before the write of "0123456789"
    std::string cut;     // the file after a cut after 4 bytes
  };
  auto record = [](FileSystem& files, std::string_view bytes) {
    std::unique_ptr<RecordFile> file;
    if (Status s = files.OpenRecords("F", LockMode::kExclusive, file);
        !s.ok()) {
      return s;
    }
    return file->Write(2, bytes);
  };
  const std::vector<Case> cases = {
      {"WriteFile",
       [](FileSystem& f, std::string_view b) { return f.WriteFile("F", b); },
       "old", "0123"},
      {"AppendFile",
       [](FileSystem& f, std::string_view b) {
         return f.AppendFile("F", b, 1000, "F.OLD", {});
       },
       "old", "old0123"},
      {"CreateNew",
       [](FileSystem& f, std::string_view b) { return f.CreateNew("F", b); },
       "", "0123"},
      {"ReplaceFile",
       [](FileSystem& f, std::string_view b) { return f.ReplaceFile("F", b); },
       "old", "old"},
      {"a record file's Write", record, "abcdefghijkl", "ab0123ghijkl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PosixFileSystem real(dir.path());
    FailingFiles files(real);
    if (!c.before.empty()) dir.Write("F", c.before);
    files.FailAfterBytes("F", 4, kErrDiskFull);
    const Status cut = c.write(files, "0123456789");
    EXPECT_EQ(cut.code(), kErrDiskFull);
    EXPECT_EQ(dir.Read("F"), c.cut);
    EXPECT_NE(cut.message().find("injected error 61 after 4 bytes"),
              std::string::npos);
    if (std::string(c.what) == "CreateNew") continue;  // the file is there
    EXPECT_EQ(c.write(files, "0123456789").code(), 0);
  }

  // The count runs over calls: the second write is the one cut.
  TempDir dir;
  PosixFileSystem real(dir.path());
  FailingFiles files(real);
  files.FailAfterBytes("LOG", 6, kErrDeviceIo);
  EXPECT_EQ(files.AppendFile("A.LOG", "abcd", 1000, "A.OLD", {}).code(), 0);
  EXPECT_EQ(files.WriteFile("OTHER", "not counted").code(), 0);
  EXPECT_EQ(files.AppendFile("A.LOG", "efgh", 1000, "A.OLD", {}).code(),
            kErrDeviceIo);
  EXPECT_EQ(dir.Read("A.LOG"), "abcdef");
}

}  // namespace
}  // namespace quentar::test
