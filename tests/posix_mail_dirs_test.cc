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

// Under the umask of cron and systemd (022) the mailer, another user in
// the directory's group, can still read, empty and remove what is queued.
TEST(PosixMailerFiles, CreatedForTheMailerWithGroupReadWriteWhateverTheUmask) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  const mode_t was = umask(077);
  const Status made = files.CreateForMailer("p.qlp", "packet");
  const Status appended = files.AppendForMailer("00010002.flo", "^p\n");
  const Status secret = files.CreatePrivate("QUENTAR.KEY", "secret");
  umask(was);
  ASSERT_EQ(made.code(), 0) << made.message();
  ASSERT_EQ(appended.code(), 0) << appended.message();
  ASSERT_EQ(secret.code(), 0) << secret.message();
  struct stat d, st;
  ASSERT_EQ(stat(dir.path().c_str(), &d), 0);
  for (const char* name : {"p.qlp", "00010002.flo"}) {
    ASSERT_EQ(stat(dir.File(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0070, 0060u) << name;
    EXPECT_EQ(st.st_gid, d.st_gid) << name;
  }
  EXPECT_EQ(dir.Read("p.qlp"), "packet");
  ASSERT_EQ(stat(dir.File("QUENTAR.KEY").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A private file is made new or not at all.
  EXPECT_EQ(files.CreatePrivate("QUENTAR.KEY", "other").code(),
            kErrAlreadyOpen);
  EXPECT_EQ(dir.Read("QUENTAR.KEY"), "secret");
}

// A link or a FIFO planted under the name the door is about to use is
// refused; what it leads to is never written, appended to or read.
TEST(PosixMailerFiles, NothingPlantedUnderTheNameIsFollowed) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("victim", "precious\n");
  for (const char* name : {"p.qlp", "00010002.flo", "in.qlp", "QUENTAR.KEY"}) {
    ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File(name).c_str()), 0);
  }
  ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dir.File("d.qlp").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.File("f.flo").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(dir.File("f.qlp").c_str(), 0666), 0);
  ASSERT_EQ(link(dir.File("victim").c_str(), dir.File("h.flo").c_str()), 0);

  EXPECT_EQ(files.CreateForMailer("p.qlp", "x").code(), kErrAlreadyOpen);
  EXPECT_EQ(files.CreateForMailer("d.qlp", "x").code(), kErrAlreadyOpen);
  EXPECT_EQ(files.CreatePrivate("QUENTAR.KEY", "x").code(), kErrAlreadyOpen);
  const Status appended = files.AppendForMailer("00010002.flo", "^x\n");
  EXPECT_EQ(appended.code(), kErrBadFileMode);
  EXPECT_NE(appended.message().find("symbolic link"), std::string::npos)
      << appended.message();
  EXPECT_EQ(files.AppendForMailer("f.flo", "^x\n").code(), kErrBadFileMode);
  const Status hard = files.AppendForMailer("h.flo", "^x\n");
  EXPECT_EQ(hard.code(), kErrBadFileMode);
  EXPECT_NE(hard.message().find("hard link"), std::string::npos);
  std::string bytes = "left over";
  EXPECT_EQ(files.ReadReceived("in.qlp", 100, bytes).code(), kErrBadFileMode);
  EXPECT_EQ(bytes, "");
  // A FIFO without a writer does not hold the import.
  EXPECT_EQ(files.ReadReceived("f.qlp", 100, bytes).code(), kErrBadFileMode);
  EXPECT_EQ(dir.Read("victim"), "precious\n");
  EXPECT_FALSE(dir.Has("nowhere"));
}

TEST(PosixMailerFiles, ReadReceivedTakesAWholeFileWithinItsBound) {
  TempDir dir;
  PosixFileSystem files(dir.path());
  dir.Write("a.qlp", "12345");
  std::string bytes;
  EXPECT_EQ(files.ReadReceived("a.qlp", 5, bytes).code(), 0);
  EXPECT_EQ(bytes, "12345");
  const Status large = files.ReadReceived("a.qlp", 4, bytes);
  EXPECT_EQ(large.code(), kErrOverflow);
  EXPECT_NE(large.message().find("larger than 4 bytes"), std::string::npos);
  EXPECT_EQ(files.ReadReceived("gone.qlp", 5, bytes).code(), kErrFileNotFound);
  // Appending goes on at the end of what the mailer left; a flow file
  // this user made without the group's rights gets them.
  dir.Write("00010002.flo", "~gone\n");
  ASSERT_EQ(chmod(dir.File("00010002.flo").c_str(), 0644), 0);
  EXPECT_EQ(files.AppendForMailer("00010002.flo", "^p\n").code(), 0);
  EXPECT_EQ(dir.Read("00010002.flo"), "~gone\n^p\n");
  struct stat st;
  ASSERT_EQ(stat(dir.File("00010002.flo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

}  // namespace
}  // namespace quentar::test
