// The real file system's calls for the mailer's directories: a listing of
// regular files only (never through a link), a removal of the name, a
// rename that never replaces, and an exclusive create that a link or any
// file already there refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/files/files.h"
#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

TEST(PosixMailDirs, ListFilesNamesOnlyRegularFilesInByteOrder) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("b.qlp", "b");
  dir.Write("A.qlp", "a");
  mkdir(dir.File("sub.qlp").c_str(), 0755);
  ASSERT_EQ(symlink(dir.File("b.qlp").c_str(), dir.File("link.qlp").c_str()),
            0);
  ASSERT_EQ(mkfifo(dir.File("fifo.qlp").c_str(), 0644), 0);
  std::vector<std::string> names;
  ASSERT_EQ(files.ListFiles(".", names).code(), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A.qlp", "b.qlp"}));
  const Status missing = files.ListFiles("missing", names);
  EXPECT_EQ(missing.code(), kErrFileNotFound);
  EXPECT_NE(missing.message().find("listing "), std::string::npos);
}

TEST(PosixMailDirs, RemoveFileTakesTheLinkNotItsFile) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("target", "kept");
  ASSERT_EQ(symlink("target", dir.File("link").c_str()), 0);
  EXPECT_EQ(files.RemoveFile("link").code(), 0);
  EXPECT_EQ(dir.Read("target"), "kept");
  EXPECT_EQ(files.RemoveFile("link").code(), kErrFileNotFound);
}

TEST(PosixMailDirs, RenameNewNeverReplaces) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("p.qlp", "packet");
  dir.Write("p.qlp.bad", "older");
  const Status refused = files.RenameNew("p.qlp", "p.qlp.bad");
  EXPECT_EQ(refused.code(), kErrAlreadyOpen);
  EXPECT_EQ(dir.Read("p.qlp.bad"), "older");
  EXPECT_EQ(dir.Read("p.qlp"), "packet");
  EXPECT_NE(refused.message().find("the target exists"), std::string::npos);
  EXPECT_EQ(files.RenameNew("p.qlp", "q.qlp.bad").code(), 0);
  EXPECT_EQ(dir.Read("q.qlp.bad"), "packet");
  EXPECT_FALSE(dir.Has("p.qlp"));
}

TEST(PosixMailDirs, CreateNewRefusesAnythingAlreadyThere) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  EXPECT_EQ(files.CreateNew("00010002.bsy", "quentar\n").code(), 0);
  EXPECT_EQ(dir.Read("00010002.bsy"), "quentar\n");
  EXPECT_EQ(files.CreateNew("00010002.bsy", "again\n").code(), kErrAlreadyOpen);
  EXPECT_EQ(dir.Read("00010002.bsy"), "quentar\n");
  // A link, even a dangling one, is never written through.
  ASSERT_EQ(
      symlink(dir.File("elsewhere").c_str(), dir.File("00010003.bsy").c_str()),
      0);
  EXPECT_EQ(files.CreateNew("00010003.bsy", "x").code(), kErrAlreadyOpen);
  EXPECT_FALSE(dir.Has("elsewhere"));
  EXPECT_EQ(files.CreateNew("no/such/dir.bsy", "x").code(), kErrPathNotFound);
}

}  // namespace
}  // namespace quentar::test
