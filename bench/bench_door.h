// A small runner for the benchmarks: the built door in a scratch directory,
// the caller on a socket pair (the board's driver on standard input and
// output) and a pseudo-terminal as the sysop's console. Header only, so that
// each benchmark stays one program.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quentar::bench {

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
// and output and a DOOR.SYS for that caller. Removed on destruction.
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

class Door {
 public:
  // Starts `binary quentar.cfg` in `dir`, under `wrapper` (a tracer and its
  // options, run from PATH) when one is given. startedAt is taken just
  // before the fork.
  // With `telnet`, the caller's end is handed over as kTelnetHandle with
  // telnet.cfg, instead of on standard input and output.
  Door(const std::string& binary, const std::string& dir,
       const std::vector<std::string>& wrapper = {}, bool telnet = false) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    openpty(&consoleMaster_, &consoleSlave_, nullptr, nullptr, &size);
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    caller_ = pair[0];
    fcntl(caller_, F_SETFL, O_NONBLOCK);
    fcntl(consoleMaster_, F_SETFL, O_NONBLOCK);
    std::vector<std::string> command = wrapper;
    command.push_back(binary);
    command.push_back(telnet ? "telnet.cfg" : "quentar.cfg");
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    int gate[2];
    if (pipe2(gate, O_CLOEXEC) != 0) std::perror("pipe2");
    startedAt = Now();
    pid_ = fork();
    if (pid_ == 0) {
      signal(SIGPIPE, SIG_DFL);
      setsid();
      ioctl(consoleSlave_, TIOCSCTTY, 0);
      int null = open("/dev/null", O_RDWR);
      if (telnet) {
        dup2(pair[1], kTelnetHandle);
        dup2(null, 0);
        dup2(null, 1);
      } else {
        dup2(pair[1], 0);
        dup2(pair[1], 1);
      }
      dup2(null, 2);
      int keep = gate[1];
      for (int fd = 3; fd < 1024; ++fd) {
        if ((!telnet || fd != kTelnetHandle) && fd != keep) close(fd);
      }
      if (chdir(dir.c_str()) != 0) _exit(126);
      // The moment of the exec, for the parent (the pipe closes with it).
      double at = Now();
      if (write(keep, &at, sizeof at) != sizeof at) _exit(125);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(gate[1]);
    if (read(gate[0], &execAt, sizeof execAt) != sizeof execAt) execAt = 0;
    close(gate[0]);
    close(pair[1]);
  }
  ~Door() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(caller_);
    close(consoleMaster_);
    close(consoleSlave_);
  }

  pid_t pid() const { return pid_; }
  double startedAt = 0;
  double execAt = 0;  // just before the exec, in the child
  std::string fromCaller;  // everything the caller received

  // Reads both sides for up to `seconds`; returns when the caller's stream
  // holds `needle` after `from` (true) or at the deadline (false).
  bool WaitFor(const std::string& needle, double seconds, size_t from = 0) {
    double deadline = Now() + seconds;
    for (;;) {
      if (fromCaller.find(needle, from) != std::string::npos) return true;
      double left = deadline - Now();
      if (left <= 0) return false;
      Pump(left);
    }
  }
  // Reads whatever arrives for `seconds`.
  void Idle(double seconds) {
    double deadline = Now() + seconds;
    while (Now() < deadline) Pump(deadline - Now());
  }
  // Time of the first byte from the door to the caller, or 0; time of the
  // latest read of the caller's bytes.
  double firstByteAt = 0;
  double lastReadAt = 0;

  void Send(const std::string& bytes) {
    if (send(caller_, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0)
      std::perror("send");
  }
  // Hangs up and waits for the door to end; returns its exit status.
  int HangUpAndWait() {
    shutdown(caller_, SHUT_RDWR);
    int status = 0;
    double deadline = Now() + 10;
    while (Now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      Pump(0.005);
    }
    return -1;
  }

 private:
  void Pump(double seconds) {
    pollfd fds[2] = {{caller_, POLLIN, 0}, {consoleMaster_, POLLIN, 0}};
    int ms = static_cast<int>(seconds * 1000);
    if (poll(fds, 2, ms < 1 ? 1 : ms) <= 0) return;
    char buffer[16384];
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(caller_, buffer, sizeof buffer);
      if (n > 0) {
        lastReadAt = Now();
        if (firstByteAt == 0) firstByteAt = lastReadAt;
        fromCaller.append(buffer, static_cast<size_t>(n));
      }
    }
    if (fds[1].revents & POLLIN) {
      if (read(consoleMaster_, buffer, sizeof buffer) < 0) {
        // the console's output is only drained
      }
    }
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int caller_ = -1, consoleMaster_ = -1, consoleSlave_ = -1;
};

inline const char* kTitleQuestion = "(3/1)";
inline const char* kBoardEnd = "Draw Card(s)";

// Takes a fresh visit through the title screen to its first board, three-card
// draw. False (with a message) when the door does not get there.
inline bool ReachBoard(Door& door) {
  if (!door.WaitFor(kTitleQuestion, 10)) {
    std::fprintf(stderr, "no title screen\n");
    return false;
  }
  door.Idle(0.05);
  door.Send("3");
  if (!door.WaitFor(kBoardEnd, 10)) {
    std::fprintf(stderr, "no board\n");
    return false;
  }
  return true;
}

}  // namespace quentar::bench
