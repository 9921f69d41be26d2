// A new season on a large user file, stopped at any moment by the sysop's
// Ctrl-C, a dropped session, the system's SIGTERM or a SIGKILL: the file
// is then all old or all new, never some players reset and others not.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/visit_support.h"
#include "tests/support/sanitized.h"

namespace quentar::test {
namespace {

#ifdef QUENTAR_SANITIZED
constexpr int kRecords = 60000;
#else
constexpr int kRecords = 300000;
#endif

std::string LargeUserFile() {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(kRecords) * 75);
  for (int k = 0; k < kRecords; ++k) {
    StoredRecord r;
    r.name = "PLAYER " + std::to_string(k);
    r.lastPlayed = "06-15-2026";
    r.totalScore = 1 + k % 1000;
    r.gamesPlayed = 2 + k % 50;
    r.playsToday = static_cast<int16_t>(k % 3);
    r.gamesWon = k % 7;
    r.purged = k % 10 == 0 ? 'Y' : 'N';
    bytes += EncodeRecord(r);
  }
  return bytes;
}

// The command as a sysop runs it, standard output and error into `logDir`.
pid_t StartNewSeason(const TempDir& dir, const TempDir& logDir) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int out =
        open(logDir.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err =
        open(logDir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execl(QUENTAR_BINARY, "quentar", "--new-season", "quentar.cfg", "--yes",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Exit status, or 128 + the signal that killed it.
int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> Temporaries(const TempDir& dir) {
  std::vector<std::string> found;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.path().c_str()), closedir);
  while (dirent* e = d ? readdir(d.get()) : nullptr) {
    std::string name = e->d_name;
    if (name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

TEST(InterruptedChange, ANewSeasonStoppedAtAnyMomentLeavesAllOldOrAllNew) {
  const std::string old = LargeUserFile();
  TempDir dir, logs;
  dir.Write("quentar.cfg", ConfigFile().Text());

  // Uninterrupted: how long it takes, and what the new file is.
  dir.Write("QUENTAR.USR", old);
  auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitFor(StartNewSeason(dir, logs)), 0) << logs.Read("err");
  const double whole =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began)
          .count();
  const std::string fresh = dir.Read("QUENTAR.USR");
  ASSERT_EQ(fresh.size(), old.size());
  ASSERT_NE(fresh, old);

  std::mt19937 random(16);
  std::uniform_real_distribution<double> when(0.0, whole * 1.2);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  int sawOld = 0, sawNew = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const int sig = signals[trial % 4];
    const double delay = when(random);
    SCOPED_TRACE("signal " + std::to_string(sig) + " after " +
                 std::to_string(delay) + " s");
    dir.Write("QUENTAR.USR", old);
    unlink(dir.File("QUENTAR.ANS").c_str());
    pid_t pid = StartNewSeason(dir, logs);
    timespec ts{0, static_cast<long>(delay * 1e9)};
    nanosleep(&ts, nullptr);
    kill(pid, sig);
    const int status = WaitFor(pid);
    const std::string now = dir.Read("QUENTAR.USR");
    const bool isOld = now == old, isNew = now == fresh;
    ASSERT_TRUE(isOld || isNew)
        << "a user file of " << now.size() << " bytes, partly reset";
    sawOld += isOld ? 1 : 0;
    sawNew += isNew ? 1 : 0;
    if (sig == SIGKILL) {
      // A killed command may leave its new file unrenamed: the next
      // change removes it; here the next trial starts clean.
      for (const std::string& name : Temporaries(dir)) {
        unlink(dir.File(name).c_str());
      }
      continue;
    }
    // Handled: finished (the bulletins rewritten) or undone, cleanly. A
    // signal before the door's first instruction still kills it at once.
    EXPECT_TRUE(Temporaries(dir).empty());
    if (isNew) {
      EXPECT_EQ(status, 0) << logs.Read("err");
      EXPECT_TRUE(dir.Has("QUENTAR.ANS"));
    } else if (status == 1) {
      EXPECT_EQ(logs.Read("err"),
                "Interrupted before the change was made. "
                "Nothing was changed.\n");
    } else {
      EXPECT_EQ(status, 128 + sig) << logs.Read("err");
    }
  }
  // The moments spread over the whole run: both outcomes were seen.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace quentar::test
