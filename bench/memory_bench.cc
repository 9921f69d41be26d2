// The door's memory at the board: a real visit on a socket pair with the
// sysop's console, waiting at its first board. Prints the resident size
// (VmRSS) beside its target and where it lies, mapping by mapping from
// /proc/PID/smaps: the program's own pages, each shared library, the heap,
// the stack and the rest; private dirty is what the visit alone costs.
// Target: resident at most 1.8 MB. Linked whole (static-pie), the program
// maps no library: the resident size is its own mapping (its code and
// read-only data, the parts of the C and C++ libraries in it included; the
// kernel maps the cached pages around each page touched, so code that never
// runs counts when it lies beside code that does), the heap, the stack and a
// few anonymous pages. The door's own code is compiled for size
// (QUENTAR_SIZE_OPTIMIZED): built at -O3 it adds about 0.45 MB of code to
// the mapping, most of it resident. With QUENTAR_STATIC_PIE off the shared C
// library's pages and the loader's count as well, although every process shares
// them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/bench_door.h"

namespace {

struct Usage {
  long rss = 0, privateDirty = 0;  // kB
};

std::string Short(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

int main() {
  using namespace quentar::bench;
  // A program just linked has its pages dirty in the page cache, and smaps
  // would count them as the visit's own: on the disk first.
  int binary = open(QUENTAR_BINARY, O_RDONLY);
  if (binary >= 0) {
    fdatasync(binary);
    close(binary);
  }
  Scratch dir;
  DoorProcess door;
  Launch(door, QUENTAR_BINARY, dir.path());
  if (!ReachBoard(door)) return 1;
  door.Pause(0.3);
  std::string pid = std::to_string(door.pid());
  long vmRss = 0;
  {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) vmRss = std::stol(line.substr(6));
    }
  }
  std::map<std::string, Usage> by;
  {
    std::ifstream smaps("/proc/" + pid + "/smaps");
    std::string line, current = "(anonymous)";
    while (std::getline(smaps, line)) {
      std::istringstream words(line);
      std::string first;
      words >> first;
      if (!first.empty() && first.back() != ':') {
        // A mapping's header: range, permissions, offset, device, inode,
        // and the name when there is one.
        std::string skip, name;
        words >> skip >> skip >> skip >> skip;
        std::getline(words, name);
        size_t start = name.find_first_not_of(' ');
        name = start == std::string::npos ? "(anonymous)" : name.substr(start);
        current = Short(name);
      } else if (first == "Rss:") {
        long kb = 0;
        words >> kb;
        by[current].rss += kb;
      } else if (first == "Private_Dirty:") {
        long kb = 0;
        words >> kb;
        by[current].privateDirty += kb;
      }
    }
  }
  HangUpAndWait(door);
  long dirty = 0;
  for (const auto& [name, u] : by) dirty += u.privateDirty;
  std::printf(
      "memory: resident at the board %ld kB = %.2f MB (target <= 1.8 MB); "
      "private dirty %ld kB\n",
      vmRss, static_cast<double>(vmRss) / 1024.0, dirty);
  std::printf("memory: where it lies (resident kB / private dirty kB):");
  for (const auto& [name, u] : by) {
    if (u.rss > 0)
      std::printf(" %s %ld/%ld;", name.c_str(), u.rss, u.privateDirty);
  }
  std::printf("\n");
  return 0;
}
