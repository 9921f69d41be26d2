// Key to response: the caller presses R and the door redraws the whole
// board; the time runs from sending the key to the last byte of the redraw
// (the key help "Draw Card(s)"). Targets: median 1 ms, 99th percentile 5 ms,
// on the board's standard input and output and through the telnet filter
// of an inherited connection alike.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_door.h"

namespace {

int Measure(int keys, bool telnet) {
  using namespace quentar::bench;
  Scratch dir;
  Door door(QUENTAR_BINARY, dir.path(), {}, telnet);
  if (!ReachBoard(door)) return 1;
  door.Idle(0.05);
  std::vector<double> ms;
  int resent = 0;
  double cpuBefore = ProcessorSeconds(door.pid());
  for (int i = 0; i < keys; ++i) {
    // A short gap so that the key reaches the door's next wait, not the
    // purge that begins it.
    door.Idle(0.001);
    size_t from = door.fromCaller.size();
    double sent = Now();
    door.Send("R");
    while (!door.WaitFor(kBoardEnd, 1.0, from)) {
      if (++resent > 20) {
        std::fprintf(stderr, "the door stopped answering\n");
        return 1;
      }
      sent = Now();
      door.Send("R");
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
  door.HangUpAndWait();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int keys = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (int failed = Measure(keys, false)) return failed;
  return Measure(keys, true);
}
