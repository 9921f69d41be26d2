// Processor time of a door that waits for a key: a real visit on a socket
// pair sits at the board for 10 seconds while the sysop's status line counts
// the minutes down. Target: at most 0.02 s of processor time.
#include <cstdio>
#include <cstdlib>

#include "bench/bench_door.h"

int main(int argc, char** argv) {
  using namespace quentar::bench;
  double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  Scratch dir;
  DoorProcess door;
  Launch(door, QUENTAR_BINARY, dir.path());
  if (!ReachBoard(door)) return 1;
  door.Pause(0.2);
  double before = ProcessorSeconds(door.pid());
  door.Pause(seconds);
  double used = ProcessorSeconds(door.pid()) - before;
  std::printf(
      "idle: %.1f s waiting for a key, door processor time %.4f s "
      "(target <= 0.02 s)\n",
      seconds, used);
  HangUpAndWait(door);
  return 0;
}
