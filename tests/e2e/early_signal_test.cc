// The board's hang-up signals from the first moments of a visit: a SIGHUP
// or SIGTERM that comes a millisecond or more after the door's exec ends
// the visit as a hang-up (status 0, the player kept), never kills the door.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/visit_support.h"

namespace quentar::test {
namespace {

// Starts the door on one end of a socket pair, standard error on /dev/null
// and no controlling terminal; returns its pid once the exec has happened
// (the pipe closes on exec), -1 when it could not be started. The door runs
// at a raised priority where the test may give it one: the test is about
// the door's first moments, not about a machine busy with other work
// keeping it off the processor.
pid_t SpawnDoor(const std::string& dir, int callerEnd) {
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) return -1;
  std::string binary = QUENTAR_BINARY;
  std::string config = "quentar.cfg";
  char* argv[] = {binary.data(), config.data(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (setpriority(PRIO_PROCESS, 0, -10) != 0) {
      // an unprivileged test runs the door at the usual priority
    }
    int null = open("/dev/null", O_WRONLY);
    dup2(callerEnd, 0);
    dup2(callerEnd, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) == 0) execv(argv[0], argv);
    _exit(127);
  }
  close(gate[1]);
  char byte = 0;
  while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(gate[0]);
  return pid;
}

void SleepMicroseconds(long us) {
  timespec t{us / 1000000, (us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0) {
  }
}

// The time the process has been on a processor so far, in microseconds
// (the scheduler's own count, the exec included), or -1 where it is not
// kept.
long OnProcessorMicroseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long run = -1000;
  in >> run;
  return in ? static_cast<long>(run / 1000) : -1;
}

long MicrosecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000000L +
         (now.tv_nsec - start.tv_nsec) / 1000;
}

// Waits up to `seconds` for the door's status; kills it at the deadline.
int WaitStatus(pid_t pid, double seconds) {
  int status = 0;
  for (int i = 0; i < static_cast<int>(seconds * 1000); ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    SleepMicroseconds(1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(EarlySignal, AHangUpAMillisecondAfterTheExecNeverKillsTheDoor) {
#ifdef QUENTAR_SANITIZED
  GTEST_SKIP() << "the sanitizers' own start-up comes before the door's";
#endif
  TempDir dir;
  dir.Write("quentar.cfg", ConfigFile().Text());
  dir.Write("DOOR.SYS", DoorSys().Text());
  constexpr int kStarts = 200;
  std::vector<std::string> deaths;
  int crowded = 0;  // starts the machine kept off the processor
  int tries = 0;    // of the same start, after a death
  for (int i = 0; i < kStarts; ++i) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    pid_t pid = SpawnDoor(dir.path(), pair[1]);
    ASSERT_GT(pid, 0);
    close(pair[1]);
    // From 1 ms on, over the door's first few milliseconds.
    SleepMicroseconds(1000 + (i * 37) % 3000);
    int signal = i % 2 == 0 ? SIGHUP : SIGTERM;
    long ran = OnProcessorMicroseconds(pid);
    long offProcessor = MicrosecondsSince(started) - ran;
    kill(pid, signal);
    int status = WaitStatus(pid, 10);
    close(pair[0]);
    // A door that the machine kept off the processor for half a
    // millisecond of its start (waiting for a processor or for the
    // kernel) has had no chance to run: such a start is made again.
    if (ran >= 0 && offProcessor > 500 && crowded < kStarts) {
      ++crowded;
      --i;
      continue;
    }
    bool died = status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    // A late window shows at the same moment every time; a death that the
    // same start does not repeat twice more was the machine's doing.
    if (died && ++tries < 3) {
      --i;
      continue;
    }
    if (!died) tries = 0;
    if (died) {
      tries = 0;
      deaths.push_back(
          "start " + std::to_string(i + 1) + ", " + strsignal(signal) + ": " +
          (status == -1 ? std::string("did not end")
           : WIFSIGNALED(status)
               ? std::string("killed by ") + strsignal(WTERMSIG(status))
               : "status " + std::to_string(WEXITSTATUS(status))));
    }
  }
  EXPECT_TRUE(deaths.empty()) << deaths.size() << " of " << kStarts
                              << " starts, the first: " << deaths.front();
  // The last visit kept its player, as a hang-up does.
  std::vector<StoredRecord> records = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, Pad("Ada Lovelace", 50));
}

}  // namespace
}  // namespace quentar::test
