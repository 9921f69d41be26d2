// Key to response: the caller presses R and the door redraws the whole
// board; the time runs from sending the key to the last byte of the redraw
// (the key help "Draw Card(s)"). Targets: median 1 ms, 99th percentile 5 ms,
// on the board's standard input and output and through the telnet filter
// of an inherited connection alike.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_door.h"

namespace {

int Measure(int keys, bool telnet) {
  using namespace quentar::bench;
  Scratch dir;
  DoorProcess door;
  Launch(door, QUENTAR_BINARY, dir.path(), {}, telnet);
  if (!ReachBoard(door)) return 1;
  door.Pause(0.05);
  std::vector<double> ms;
  int resent = 0;
  double cpuBefore = ProcessorSeconds(door.pid());
  for (int i = 0; i < keys; ++i) {
    // A short gap so that the key reaches the door's next wait, not the
    // purge that begins it.
    door.Pause(0.001);
    size_t from = door.caller().size();
    double sent = Now();
    door.SendCaller("R");
    while (!WaitFor(door, kBoardEnd, 1.0, from)) {
      if (++resent > 20) {
        std::fprintf(stderr, "the door stopped answering\n");
        return 1;
      }
      sent = Now();
      door.SendCaller("R");
    }
    ms.push_back((Now() - sent) * 1000);
  }
  double cpu = ProcessorSeconds(door.pid()) - cpuBefore;
  std::printf(
      "latency%s: %d redraws, key to last byte: median %.3f ms, p99 %.3f ms "
      "(targets 1 ms / 5 ms); door processor time %.3f ms per key",
      telnet ? " (telnet)" : "", keys, Quantile(ms, 0.5), Quantile(ms, 0.99),
      cpu * 1000 / keys);
  if (resent > 0) std::printf("; %d keys resent", resent);
  std::printf("\n");
  HangUpAndWait(door);
  return 0;
}

// The machine's own floor for the same exchange: a child that answers each
// byte on a socket pair with one byte, both sides asleep in poll between
// keys as the door and the bench are. Taken key by key between the door's
// answers, so that both see the same load of a shared machine.
class Echo {
 public:
  Echo() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      // Nothing of the door's stays open here: its hang-up must be seen.
      for (int fd = 3; fd < 1024; ++fd) {
        if (fd != pair[1]) close(fd);
      }
      char buffer[64];
      for (;;) {
        pollfd p{pair[1], POLLIN, 0};
        poll(&p, 1, 250);
        ssize_t n = read(pair[1], buffer, sizeof buffer);
        if (n <= 0 || write(pair[1], "x", 1) != 1) _exit(0);
      }
    }
    close(pair[1]);
    fd_ = child_ > 0 ? pair[0] : -1;
    if (fd_ < 0) close(pair[0]);
  }
  ~Echo() {
    if (fd_ >= 0) close(fd_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  Echo(const Echo&) = delete;
  Echo& operator=(const Echo&) = delete;

  // One byte there and back, in milliseconds; negative when it failed.
  double RoundTrip() {
    using quentar::bench::Now;
    double sent = Now();
    if (fd_ < 0 || write(fd_, " ", 1) != 1) return -1;
    pollfd p{fd_, POLLIN, 0};
    poll(&p, 1, 1000);
    char byte = 0;
    if (read(fd_, &byte, 1) != 1) return -1;
    return (Now() - sent) * 1000;
  }

 private:
  int fd_ = -1;
  pid_t child_ = -1;
};

// A draw key with the sysop's console there (the runner always gives the
// door one): the time from sending SPACE to the caller's first byte of the
// answer, which leaves in one write before the console's copy. Target:
// median at most 0.08 ms.
int MeasureDraws(int keys) {
  using namespace quentar::bench;
  Scratch dir;
  DoorProcess door;
  Launch(door, QUENTAR_BINARY, dir.path());
  if (!ReachBoard(door)) return 1;
  door.Pause(0.05);
  Echo echo;
  std::vector<double> ms, echoes;
  for (int i = 0; i < keys; ++i) {
    door.Pause(0.002);  // the answer to the last key has all come
    size_t from = door.caller().size();
    double sent = Now();
    door.SendCaller(" ");
    double deadline = sent + 1.0;
    while (door.caller().size() == from && Now() < deadline) {
      door.Pause(0.0001);
    }
    if (door.caller().size() == from) {
      std::fprintf(stderr, "no answer to a draw\n");
      return 1;
    }
    ms.push_back((door.lastCallerReadAt() - sent) * 1000);
    door.Pause(0.002);
    double echoed = echo.RoundTrip();
    if (echoed >= 0) echoes.push_back(echoed);
  }
  std::printf(
      "latency: %d draw keys with a console, key to the caller's answer: "
      "median %.3f ms, p99 %.3f ms (target median <= 0.08 ms); the "
      "machine's echo of one byte between them: median %.3f ms\n",
      keys, Quantile(ms, 0.5), Quantile(ms, 0.99), Quantile(echoes, 0.5));
  HangUpAndWait(door);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int keys = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (int failed = MeasureDraws(keys)) return failed;
  if (int failed = Measure(keys, false)) return failed;
  return Measure(keys, true);
}
