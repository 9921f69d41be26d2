// Start-up of the real program beside the floor of an exec (a statically
// linked program that writes one byte), started the same way in turn: from
// the exec of each to the first byte its caller receives. Then the
// system calls before that first byte, counted under strace: the door's on
// a board it has run on before (its two bulletins and its visit log
// written), on a board's
// very first visit (no bulletin yet: each is looked for in another letter
// case too), with no bulletin lines (which leaves out the start-up check of
// the bulletin paths against the door's own files), and the floor's.
// Target: the door's median at most 1.5 times the floor's. The system calls
// are counted for reading only: their number is no target (a few more or
// fewer cost microseconds, inside the run-to-run spread).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_door.h"

namespace {

using quentar::bench::HangUpAndWait;
using quentar::bench::Launch;
using quentar::bench::Scratch;
using quentar::bench::WaitFor;
using quentar::test::DoorProcess;

// Milliseconds from the exec to the first byte, or -1.
double FirstByte(const std::string& binary, const Scratch& dir) {
  DoorProcess door;
  Launch(door, binary, dir.path());
  double deadline = quentar::bench::Now() + 10;
  while (door.firstCallerReadAt() == 0 && quentar::bench::Now() < deadline) {
    door.Pause(0.0005);
  }
  if (door.firstCallerReadAt() == 0) return -1;
  // Killed unfinished when it goes out of scope: the end of a visit is no
  // part of its start.
  return (door.firstCallerReadAt() - door.execAt()) * 1000;
}

// The system calls from the exec to the first write to the caller (that
// write included), by name, from an strace log of the program alone.
int CallsBeforeFirstByte(const std::string& log,
                         std::map<std::string, int>& names) {
  std::ifstream in(log);
  std::string line;
  int calls = 0;
  bool started = false;
  while (std::getline(in, line)) {
    size_t paren = line.find('(');
    if (paren == std::string::npos || line[0] == '+' || line[0] == '-') {
      continue;
    }
    std::string name = line.substr(0, paren);
    if (name == "execve") started = true;
    if (!started) continue;
    ++calls;
    ++names[name];
    std::string args = line.substr(paren + 1);
    if ((name == "write" || name == "sendto") && args.rfind("1,", 0) == 0) {
      return calls;
    }
  }
  return -1;
}

int Traced(const std::string& strace, const std::string& binary,
           const Scratch& dir, std::map<std::string, int>& names) {
  // The log is kept out of the door's directory: made there just before
  // the exec, it would be a change to the directory a moment before the
  // start, which no board makes.
  const Scratch logDir;
  std::string log = logDir.path() + "/strace.log";
  {
    DoorProcess door;
    Launch(door, binary, dir.path(), {strace, "-o", log});
    if (!WaitFor(door, "x", 10) && door.firstCallerReadAt() == 0) return -1;
    door.Pause(0.1);
    HangUpAndWait(door);
  }
  int calls = CallsBeforeFirstByte(log, names);
  // QUENTAR_BENCH_KEEP_LOG=DIR keeps each log there, to read call by call.
  if (const char* keep = std::getenv("QUENTAR_BENCH_KEEP_LOG")) {
    static int kept = 0;
    std::string to =
        std::string(keep) + "/startup-" + std::to_string(++kept) + ".strace";
    std::rename(log.c_str(), to.c_str());
  }
  std::remove(log.c_str());
  return calls;
}

void PrintNames(const std::map<std::string, int>& names) {
  for (const auto& [name, n] : names) std::printf(" %s %d", name.c_str(), n);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  using quentar::bench::Quantile;
  int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  // A board the door has run on: its bulletins and its visit log are there.
  Scratch dir;
  dir.Write("QUENTAR.ANS", "\x1b[2J");
  dir.Write("QUENTAR.ASC", "\r\n");
  dir.Write("QUENTAR.LOG", "\r\n");
  // A board's first visit: no bulletin written yet.
  Scratch fresh;
  // The same visit with no bulletin lines: without the start-up check of
  // the bulletin paths against the door's own files.
  Scratch plain;
  plain.Write("quentar.cfg",
              "Bench BBS\r\n\r\nDOOR.SYS\r\n\r\n\r\n"
              "9999\r\n1\r\n0\r\nY\r\nY\r\n\r\n30\r\n");
  std::vector<double> door, unchecked, floor;
  for (int i = 0; i < runs; ++i) {
    double d = FirstByte(QUENTAR_BINARY, dir);
    double u = FirstByte(QUENTAR_BINARY, plain);
    double f = FirstByte(FLOOR_BINARY, dir);
    if (d < 0 || u < 0 || f < 0) {
      std::fprintf(stderr, "run %d: no first byte\n", i + 1);
      return 1;
    }
    door.push_back(d);
    unchecked.push_back(u);
    floor.push_back(f);
  }
  double doorMedian = Quantile(door, 0.5), floorMedian = Quantile(floor, 0.5);
  double uncheckedMedian = Quantile(unchecked, 0.5);
  double base = floorMedian > 0 ? floorMedian : 1;
  std::printf(
      "startup: %d runs in turn, exec to the first byte to the caller: door "
      "median %.2f ms (max %.2f), floor median %.2f ms: %.2f times the floor "
      "(target <= 1.5); without the bulletin paths' check %.2f ms, %.2f "
      "times\n",
      runs, doorMedian, Quantile(door, 1.0), floorMedian, doorMedian / base,
      uncheckedMedian, uncheckedMedian / base);

  std::string strace = quentar::bench::FindOnPath("strace");
  if (strace.empty()) {
    std::printf("startup: strace is not installed; system calls not counted\n");
    return 0;
  }
  std::map<std::string, int> names, freshNames, uncheckedNames, floorNames;
  int calls = Traced(strace, QUENTAR_BINARY, dir, names);
  int callsFresh = Traced(strace, QUENTAR_BINARY, fresh, freshNames);
  int callsUnchecked = Traced(strace, QUENTAR_BINARY, plain, uncheckedNames);
  int floorCalls = Traced(strace, FLOOR_BINARY, dir, floorNames);
  if (calls < 0 || callsFresh < 0 || callsUnchecked < 0 || floorCalls < 0) {
    std::printf("startup: strace could not trace the programs; skipped\n");
    return 0;
  }
  std::printf(
      "startup: system calls before the first byte (no target): door %d; "
      "on a board's first visit, before any bulletin, %d; "
      "without the bulletin paths' check %d (the check: %d); floor %d\n",
      calls, callsFresh, callsUnchecked, calls - callsUnchecked, floorCalls);
  std::printf("startup: the door's, by name:");
  PrintNames(names);
  std::printf("startup: on a first visit, by name:");
  PrintNames(freshNames);
  std::printf("startup: without the check, by name:");
  PrintNames(uncheckedNames);
  return 0;
}
