// System calls per key: the door runs under strace with the caller on a
// socket pair and the sysop's console on a pseudo-terminal. Each key's
// calls run from the moment the key is sent to the door's next wait for a
// key (the first poll that may sleep a millisecond or more), that poll
// included. Targets: at most
// 6 per draw key (SPACE), at most 10 per full redraw (R). Also shows what
// an idle second costs. Skips with a message when strace is not installed.
#include <time.h>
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
using quentar::bench::WaitFor;
using quentar::test::DoorProcess;

double WallNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);  // the clock of strace -ttt
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Call {
  double at = 0;  // entry time
  std::string name;
  bool mayBlock = false;  // a poll that may sleep a millisecond or more
};

// A poll or ppoll that may sleep for a millisecond or more: the door's wait
// for the next key. The door's pause of a fraction of a millisecond before
// the console's copy of an answer is part of that answer's calls.
bool MayBlock(const std::string& name, const std::string& rest) {
  size_t close = rest.rfind("], ");
  if (close == std::string::npos) return false;
  std::string after = rest.substr(close + 3);  // "1, 250) = 0" or similar
  size_t comma = after.find(", ");
  if (comma == std::string::npos) return false;
  std::string timeout = after.substr(comma + 2);
  if (name == "poll") return std::atoi(timeout.c_str()) != 0;  // -1: ever
  if (timeout.compare(0, 4, "NULL") == 0) return true;
  // "{tv_sec=0, tv_nsec=500000}, NULL, 8) = 0 (Timeout)"
  size_t sec = timeout.find("tv_sec=");
  size_t nsec = timeout.find("tv_nsec=");
  if (sec == std::string::npos || nsec == std::string::npos) return false;
  double seconds = std::atof(timeout.c_str() + sec + 7) +
                   std::atof(timeout.c_str() + nsec + 8) / 1e9;
  return seconds >= 0.001;
}

// Every call of an strace -f -ttt log, in order; a call split by
// "<unfinished ...>" counts once, at its start.
std::vector<Call> ReadTrace(const std::string& file) {
  std::vector<Call> calls;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    size_t pos = 0;
    // strace pads a short pid with blanks: words may have several between.
    auto word = [&] {
      while (pos < line.size() && line[pos] == ' ') ++pos;
      size_t end = line.find(' ', pos);
      std::string w = line.substr(pos, end - pos);
      pos = end == std::string::npos ? line.size() : end + 1;
      return w;
    };
    std::string first = word();
    std::string stamp = first.find('.') == std::string::npos ? word() : first;
    std::string rest = line.substr(pos);
    if (rest.empty() || rest[0] == '<' || rest[0] == '-' || rest[0] == '+') {
      continue;  // a resumed call, a signal, an exit
    }
    size_t paren = rest.find('(');
    if (paren == std::string::npos) continue;
    Call call;
    call.at = std::atof(stamp.c_str());
    call.name = rest.substr(0, paren);
    call.mayBlock = (call.name == "poll" || call.name == "ppoll") &&
                    MayBlock(call.name, rest);
    calls.push_back(call);
  }
  return calls;
}

struct Window {
  double from = 0, to = 0;  // to: the next key's send, a bound
};

// The calls of one key: from its send to the first wait after it.
std::vector<const Call*> CallsOf(const std::vector<Call>& calls,
                                 const Window& w) {
  std::vector<const Call*> mine;
  for (const Call& c : calls) {
    if (c.at < w.from) continue;
    if (c.at >= w.to) break;
    mine.push_back(&c);
    if (c.mayBlock) break;
  }
  return mine;
}

// Sends a key and waits for its answer: some bytes, then 15 ms without any.
bool Press(DoorProcess& door, const std::string& key, Window& w) {
  size_t from = door.caller().size();
  w.from = WallNow();
  door.SendCaller(key);
  double deadline = quentar::bench::Now() + 5;
  for (;;) {
    size_t before = door.caller().size();
    door.Pause(0.015);
    size_t now = door.caller().size();
    if (now > from && now == before) return true;
    if (quentar::bench::Now() > deadline) return false;
  }
}

void Report(const char* what, const std::vector<Call>& calls,
            const std::vector<Window>& windows, int target) {
  std::vector<double> counts;
  std::map<std::string, int> names;  // of the median key
  std::vector<std::vector<const Call*>> each;
  for (const Window& w : windows) {
    each.push_back(CallsOf(calls, w));
    counts.push_back(static_cast<double>(each.back().size()));
  }
  double median = quentar::bench::Quantile(counts, 0.5);
  double sum = 0, most = 0;
  for (double c : counts) {
    sum += c;
    most = std::max(most, c);
  }
  for (const auto& key : each) {
    if (static_cast<double>(key.size()) != median) continue;
    for (const Call* c : key) ++names[c->name];
    break;
  }
  std::printf(
      "syscalls: %s: median %.0f, mean %.1f, most %.0f per key over %zu keys "
      "(target <= %d); median key:",
      what, median, sum / static_cast<double>(counts.size()), most,
      counts.size(), target);
  for (const auto& [name, n] : names) std::printf(" %s %d", name.c_str(), n);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  std::string strace = quentar::bench::FindOnPath("strace");
  if (strace.empty()) {
    std::printf("syscalls: strace is not installed; skipped\n");
    return 0;
  }
  quentar::bench::Scratch dir;
  std::string trace = dir.path() + "/strace.log";
  DoorProcess door;
  Launch(door, QUENTAR_BINARY, dir.path(), {strace, "-f", "-ttt", "-o", trace});
  if (!quentar::bench::ReachBoard(door)) {
    // Tracing may be refused (no ptrace in a container): not the door's
    // fault.
    if (ReadTrace(trace).empty()) {
      std::printf("syscalls: strace could not trace the door; skipped\n");
      return 0;
    }
    return 1;
  }
  door.Pause(0.3);

  // A round of nine draws goes once through the 24 cards of the stock,
  // three at a time, and turns the waste over.
  std::vector<Window> draws, redraws;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 9; ++i) {
      Window w;
      if (!Press(door, " ", w)) {
        std::fprintf(stderr, "no answer to a draw\n");
        return 1;
      }
      if (!draws.empty()) draws.back().to = w.from;
      draws.push_back(w);
    }
  }
  for (int i = 0; i < 9 * rounds; ++i) {
    size_t from = door.caller().size();
    Window w;
    if (!Press(door, "R", w) || door.caller().find(quentar::bench::kBoardEnd,
                                                   from) == std::string::npos) {
      std::fprintf(stderr, "no redraw\n");
      return 1;
    }
    if (!redraws.empty())
      redraws.back().to = w.from;
    else
      draws.back().to = w.from;
    redraws.push_back(w);
  }
  constexpr double kIdleSeconds = 3;
  double idleFrom = WallNow();
  redraws.back().to = idleFrom;
  door.Pause(kIdleSeconds);
  double idleTo = WallNow();
  HangUpAndWait(door);

  std::vector<Call> calls = ReadTrace(trace);
  if (calls.empty()) {
    std::fprintf(stderr, "strace wrote no log\n");
    return 1;
  }
  Report("draw key (SPACE)", calls, draws, 6);
  Report("full redraw (R)", calls, redraws, 10);
  int idle = 0;
  for (const Call& c : calls) idle += c.at >= idleFrom && c.at < idleTo;
  std::printf("syscalls: idle at the board: %.1f per second\n",
              idle / kIdleSeconds);
  return 0;
}
