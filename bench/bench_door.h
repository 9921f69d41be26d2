// What the benchmarks share: the built door in a scratch directory, run by
// the tests' process harness (tests/support/door_process.h), the clock and
// the figures.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/door_process.h"

namespace quentar::bench {

using test::DoorProcess;

// A program on PATH ("" when there is none), for the tools a benchmark
// runs beside the door (strace).
inline std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end - start);
    std::string file = (dir.empty() ? "." : dir) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

inline double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor time a process has used so far, in seconds: the scheduler's
// nanosecond count where the kernel keeps it, else utime + stime.
inline double ProcessorSeconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (sched >> ns) return ns / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)),
                   std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The value at fraction q (0..1) of sorted samples.
inline double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// A directory with a configuration for a remote caller on standard input
// and output, a DOOR.SYS for that caller and the door's PLAYER.DOC.
// Removed on destruction.
class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/quentar-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = tmpl;
    Write("quentar.cfg",
          "Bench BBS\r\n\r\nDOOR.SYS\r\nQUENTAR.ANS\r\nQUENTAR.ASC\r\n"
          "9999\r\n1\r\n0\r\nY\r\nY\r\n\r\n30\r\n");
    std::string drop;
    const char* lines[] = {"COM1:", "38400",      "8",    "1",  "38400",
                           "Y",     "N",          "Y",    "Y",  "Bench Player",
                           "Here",  "555",        "555",  "PW", "30",
                           "1",     "01-01-2026", "3600", "60", "GR"};
    for (const char* l : lines) drop += std::string(l) + "\r\n";
    Write("DOOR.SYS", drop);
    // The same caller as a board of today hands it over: the connection as
    // descriptor kTelnetHandle, its client speaking telnet.
    Write("telnet.cfg",
          "Bench BBS\r\n\r\nDOOR32.SYS\r\nQUENTAR.ANS\r\nQUENTAR.ASC\r\n"
          "9999\r\n1\r\n0\r\nN\r\nY\r\n\r\n30\r\n");
    Write("DOOR32.SYS",
          "2\r\n5\r\n38400\r\nBench BBS\r\n1\r\nBench Player\r\n"
          "Bench Player\r\n100\r\n60\r\n1\r\n1\r\n");
    // The instructions a package installs beside the door: without them
    // every start would report a set-up problem, which no sound board has.
    std::ifstream doc(QUENTAR_PLAYER_DOC, std::ios::binary);
    std::ostringstream text;
    text << doc.rdbuf();
    if (!doc || text.str().empty()) {
      std::fprintf(stderr, "cannot read %s\n", QUENTAR_PLAYER_DOC);
      std::exit(1);
    }
    Write("PLAYER.DOC", text.str());
  }
  ~Scratch() {
    nftw(
        path_.c_str(),
        [](const char* file, const struct stat*, int, struct FTW*) {
          return remove(file);
        },
        8, FTW_DEPTH | FTW_PHYS);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The descriptor a telnet caller is handed over on (see Scratch).
constexpr int kTelnetHandle = 5;

// Starts `binary quentar.cfg` in `dir` as a board runs it, with the tests'
// harness: the caller on a socket pair (the board's driver on standard input
// and output), the sysop's console a pseudo-terminal, under `wrapper` (a
// tracer and its options, run from PATH) when one is given. With `telnet`,
// the caller's end is handed over as kTelnetHandle with telnet.cfg instead.
inline void Launch(test::DoorProcess& door, const std::string& binary,
                   const std::string& dir,
                   const std::vector<std::string>& wrapper = {},
                   bool telnet = false) {
  test::LaunchOptions options;
  options.wrapper = wrapper;
  if (telnet) {
    options.inheritedSocket = true;
    options.inheritedSocketPair = true;
    options.inheritedFd = kTelnetHandle;
  }
  door.Prepare(options);
  door.Start(binary, {telnet ? "telnet.cfg" : "quentar.cfg"}, dir);
}

// Reads both sides for up to `seconds`: true once the caller's stream holds
// `needle` after `from`.
inline bool WaitFor(test::DoorProcess& door, const std::string& needle,
                    double seconds, size_t from = 0) {
  return door.WaitForCaller(needle, seconds, from) != std::string::npos;
}

// Hangs up and waits for the door to end; returns its exit status.
inline int HangUpAndWait(test::DoorProcess& door) {
  door.HangUpCaller();
  return door.Wait(10);
}

inline const char* kTitleQuestion = "(3/1)";
inline const char* kBoardEnd = "Draw Card(s)";

// Takes a fresh visit through the title screen to its first board, three-card
// draw. False (with a message) when the door does not get there.
inline bool ReachBoard(test::DoorProcess& door) {
  if (!WaitFor(door, kTitleQuestion, 10)) {
    std::fprintf(stderr, "no title screen\n");
    return false;
  }
  door.Pause(0.05);
  door.SendCaller("3");
  if (!WaitFor(door, kBoardEnd, 10)) {
    std::fprintf(stderr, "no board\n");
    return false;
  }
  return true;
}

}  // namespace quentar::bench
