// The real file system's locks between nodes: a waiting node gets its turn
// while others lock again and again, a file replaced or removed while a
// node waited is never written after, the user file replaced whole, and
// the visit log kept out of the door's other files and rotated where it is.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/clock.h"
#include "platform/posix/files/files.h"
#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

void Pause(double seconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec =
      static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  nanosleep(&ts, nullptr);
}

// Nodes that hold the user file pass after pass, each pass taken again at
// once after the last, for `seconds`: the pattern of a long purge, or of
// readers that overlap.
struct BusyNodes {
  BusyNodes(const std::string& dir, LockMode mode, int nodes, double hold,
            double seconds) {
    for (int n = 0; n < nodes; ++n) {
      pid_t pid = fork();
      if (pid == 0) {
        PosixFileSystem files(dir);
        const double end = MonotonicNow() + seconds;
        Pause(hold * n / nodes);  // readers overlap
        while (MonotonicNow() < end) {
          std::unique_ptr<RecordFile> pass;
          if (!files.OpenRecords(kUserFileName, mode, pass).ok()) _exit(1);
          Pause(hold);
        }
        _exit(0);
      }
      pids.push_back(pid);
    }
    Pause(0.1);  // under way
  }
  ~BusyNodes() {
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
    }
  }
  std::vector<pid_t> pids;
};

TEST(PosixLocks, AWaitingNodeGetsInBetweenThePassesOfBusyNodes) {
  const struct {
    const char* what;
    LockMode busy;
    int nodes;
  } cases[] = {
      {"a node that locks again and again", LockMode::kExclusive, 1},
      {"readers one after another", LockMode::kShared, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write(kUserFileName, "");
    BusyNodes busy(dir.path(), c.busy, c.nodes, 0.003, 2.0);
    PosixFileSystem files(dir.path());
    files.set_lock_wait_seconds(0.5);  // well below the busy time
    int got = 0;
    for (int k = 0; k < 10; ++k) {
      std::unique_ptr<RecordFile> pass;
      if (files.OpenRecords(kUserFileName, LockMode::kExclusive, pass).ok()) {
        ++got;
      }
    }
    EXPECT_EQ(got, 10);
  }
}

// The lock given up at the limit says so, and the wait ends there.
TEST(PosixLocks, ALockHeldPastTheLimitGives70) {
  TempDir dir;
  PosixFileSystem holder(dir.path()), files(dir.path());
  std::unique_ptr<RecordFile> held, pass;
  ASSERT_EQ(holder.OpenRecords(kUserFileName, LockMode::kShared, held).code(),
            0);
  files.set_lock_wait_seconds(0.2);
  const Status refused =
      files.OpenRecords(kUserFileName, LockMode::kExclusive, pass);
  EXPECT_EQ(refused.code(), 70);
  EXPECT_EQ(pass, nullptr);
  EXPECT_EQ(refused.message(),
            "locking " + dir.File(kUserFileName) + ": held by another node");
  EXPECT_EQ(refused.denial().kind, Denial::Kind::kNone);
  held.reset();
  EXPECT_EQ(files.OpenRecords(kUserFileName, LockMode::kExclusive, pass).code(),
            0);
}

// A node that opened the user file and waited for its lock while another
// node replaced it whole (a new season) or removed it writes into the file
// the path names now, never into the one that is gone.
TEST(PosixLocks, ANodeThatWaitedWritesIntoTheFileThePathNamesNow) {
  const struct {
    const char* what;
    bool replace;
    std::string after;
  } cases[] = {
      {"replaced whole", true, "Bew season"},
      {"removed", false, "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write(kUserFileName, "old season");
    PosixFileSystem first(dir.path()), second(dir.path());
    std::unique_ptr<RecordFile> held;
    ASSERT_EQ(
        first.OpenRecords(kUserFileName, LockMode::kExclusive, held).code(), 0);
    ErrorCode waited = -1;
    std::thread node([&] {
      std::unique_ptr<RecordFile> pass;
      waited =
          second.OpenRecords(kUserFileName, LockMode::kExclusive, pass).code();
      if (waited == 0) waited = pass->Write(0, "B").code();
    });
    Pause(0.2);  // the node waits for the lock
    if (c.replace) {
      ASSERT_EQ(held->ReplaceAll("new season").code(), 0);
    } else {
      ASSERT_EQ(unlink(dir.File(kUserFileName).c_str()), 0);
    }
    held.reset();
    node.join();
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(dir.Read(kUserFileName), c.after);
  }
}

// The user file replaced whole keeps what the sysop gave it: a link to
// where it really is, its permissions; no temporary is left.
TEST(PosixLocks, ReplaceAllKeepsTheLinkAndThePermissions) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
  dir.Write("data/players.dat", "old");
  ASSERT_EQ(chmod(dir.File("data/players.dat").c_str(), 0640), 0);
  ASSERT_EQ(symlink("data/players.dat", dir.File(kUserFileName).c_str()), 0);
  PosixFileSystem files(dir.path());
  std::unique_ptr<RecordFile> pass;
  ASSERT_EQ(files.OpenRecords(kUserFileName, LockMode::kExclusive, pass).code(),
            0);
  ASSERT_EQ(pass->ReplaceAll("all new").code(), 0);
  std::string read;
  EXPECT_EQ(pass->Read(0, 3, read).code(), 0);
  EXPECT_EQ(read, "old");  // the pass goes on with the file it opened
  pass.reset();

  struct stat st;
  ASSERT_EQ(lstat(dir.File(kUserFileName).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.Read("data/players.dat"), "all new");
  ASSERT_EQ(stat(dir.File("data/players.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  for (const std::string& d : {dir.path(), dir.File("data")}) {
    std::unique_ptr<DIR, int (*)(DIR*)> open(opendir(d.c_str()), closedir);
    ASSERT_NE(open, nullptr);
    while (dirent* e = readdir(open.get())) {
      EXPECT_EQ(std::string(e->d_name).find(".tmp"), std::string::npos)
          << e->d_name;
    }
  }
}

// A log that is a link to another of the door's files gets no line.
TEST(PosixLogs, ALogLinkedIntoAnotherOfTheDoorsFilesGetsNothing) {
  TempDir dir;
  dir.Write(kUserFileName, "players");
  ASSERT_EQ(symlink(kUserFileName, dir.File("QUENTAR.LOG").c_str()), 0);
  PosixFileSystem files(dir.path());
  const Status kept = files.AppendFile("QUENTAR.LOG", "a visit\r\n", 1000,
                                       "QUENTAR.LOG.1", {"quentar.usr"});
  EXPECT_EQ(kept.code(), 54);
  EXPECT_EQ(kept.message(), "appending to " + dir.File(kUserFileName) +
                                ": it is another of the door's files");
  EXPECT_EQ(dir.Read(kUserFileName), "players");
}

// A log linked elsewhere, on this file system or another, is rotated beside
// the file it leads to: that file never moves into the door's directory,
// and the link stays.
TEST(PosixLogs, ALinkedLogIsRotatedBesideTheFileItLeadsTo) {
  TempDir door;
  TempDir logs;
  std::vector<std::string> places = {logs.path()};
  struct stat here, shm;
  char shmTemplate[] = "/dev/shm/quentar-test-XXXXXX";
  std::string other;
  if (stat("/tmp", &here) == 0 && stat("/dev/shm", &shm) == 0 &&
      here.st_dev != shm.st_dev && mkdtemp(shmTemplate) != nullptr) {
    other = shmTemplate;
    places.push_back(other);
  }
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    const std::string target = place + "/visits.log";
    {
      std::unique_ptr<FILE, int (*)(FILE*)> f(fopen(target.c_str(), "wb"),
                                              fclose);
      ASSERT_NE(f, nullptr);
      fputs("a full log\r\n", f.get());
    }
    unlink(door.File("QUENTAR.LOG").c_str());
    ASSERT_EQ(symlink(target.c_str(), door.File("QUENTAR.LOG").c_str()), 0);
    PosixFileSystem files(door.path());
    const Status rotated =
        files.AppendFile("QUENTAR.LOG", "next\r\n", 5, "QUENTAR.LOG.1", {});
    ASSERT_EQ(rotated.code(), 0) << rotated.message();
    struct stat st;
    ASSERT_EQ(lstat(door.File("QUENTAR.LOG").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_FALSE(door.Has("QUENTAR.LOG.1"));
    EXPECT_EQ(door.Read("QUENTAR.LOG"), "next\r\n");
    std::unique_ptr<FILE, int (*)(FILE*)> f(
        fopen((target + ".1").c_str(), "rb"), fclose);
    ASSERT_NE(f, nullptr);
    char text[32] = {};
    EXPECT_EQ(fread(text, 1, sizeof text, f.get()), 12u);
    EXPECT_EQ(std::string(text), "a full log\r\n");
    unlink(target.c_str());
    unlink((target + ".1").c_str());
  }
  if (!other.empty()) rmdir(other.c_str());
}

}  // namespace
}  // namespace quentar::test
