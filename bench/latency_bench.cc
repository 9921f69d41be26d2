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
// keys as the door and the bench are. Median milliseconds.
double EchoFloor(int keys) {
  using namespace quentar::bench;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  pid_t child = fork();
  if (child == 0) {
    close(pair[0]);
    char buffer[64];
    for (;;) {
      pollfd p{pair[1], POLLIN, 0};
      poll(&p, 1, 250);
      ssize_t n = read(pair[1], buffer, sizeof buffer);
      if (n <= 0 || write(pair[1], "x", 1) != 1) _exit(0);
    }
  }
  close(pair[1]);
  std::vector<double> ms;
  for (int i = 0; i < keys; ++i) {
    usleep(2000);
    double sent = Now();
    if (write(pair[0], " ", 1) != 1) break;
    pollfd p{pair[0], POLLIN, 0};
    poll(&p, 1, 1000);
    char byte = 0;
    if (read(pair[0], &byte, 1) != 1) break;
    ms.push_back((Now() - sent) * 1000);
  }
  close(pair[0]);
  waitpid(child, nullptr, 0);
  return Quantile(ms, 0.5);
}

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
  std::vector<double> ms;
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
  }
  std::printf(
      "latency: %d draw keys with a console, key to the caller's answer: "
      "median %.3f ms, p99 %.3f ms (target median <= 0.08 ms); the "
      "machine's echo of one byte: median %.3f ms\n",
      keys, Quantile(ms, 0.5), Quantile(ms, 0.99), EchoFloor(keys));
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
