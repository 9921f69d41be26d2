// Start-up time of the real program: from the fork that runs it to the
// first byte the caller receives (the title screen), over many runs.
// Target: under 20 ms.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_door.h"

int main(int argc, char** argv) {
  using namespace quentar::bench;
  int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  Scratch dir;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    Door door(QUENTAR_BINARY, dir.path());
    if (!door.WaitFor(kTitleQuestion, 10) || door.firstByteAt == 0) {
      std::fprintf(stderr, "run %d: no title screen\n", i + 1);
      return 1;
    }
    ms.push_back((door.firstByteAt - door.startedAt) * 1000);
    door.HangUpAndWait();
  }
  std::printf(
      "startup: %d runs, first byte to the caller: median %.2f ms, "
      "max %.2f ms (target < 20 ms)\n",
      runs, Quantile(ms, 0.5), Quantile(ms, 1.0));
  return 0;
}
