/*
 * Forks a program onto terminals, sockets or pipes and plays both the caller and the sysop at the
 * far ends. Prepare opens the lines and records their starting settings; Start then forks, hands
 * the child its ends and closes most of them in the parent. From there the waiting, pausing and
 * draining calls go through Pump, which polls the open descriptors and appends what it reads to
 * three growing buffers that searches run over. A descriptor field of -1 means closed, and Pump
 * may close one during any such call, so each use checks the field again. Loops that wait run
 * against deadlines on the steady clock.
 */
#include "tests/support/door_process.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/support/cp437.h"

namespace quentar::test {

namespace {

// Deadlines use the steady clock, so a change of the wall clock neither cuts a wait short nor
// stretches it. Parent and child read the same clock, which makes the time sent through the gate
// in Start comparable with times taken here.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// O_NONBLOCK belongs to the open file and is shared by every copy of the descriptor, so this is
// for the test's own ends; FD_CLOEXEC belongs to this one descriptor.
void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// A terminal as a board or a login leaves it: echo, line editing, signal
// keys, CR to LF on input and LF to CR LF on output.
void MakeCooked(int fd) {
  termios t{};
  // A descriptor that is not a terminal is left as it is.
  if (tcgetattr(fd, &t) != 0) return;
  t.c_iflag |= ICRNL;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  tcsetattr(fd, TCSANOW, &t);
}

// Resetting the caller's variable to -1 makes a second close harmless; otherwise it could hit an
// unrelated file that had since been given the same number.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The child side of fork: only async-signal-safe calls from here on.
// Closes first..last, or first and every descriptor above when last is -1.
void CloseRange(int first, int last) {
  // Keeping descriptor 3 asks for the range 3 to 2, which is empty.
  if (last >= 0 && last < first) return;
#ifdef SYS_close_range
  unsigned top = last < 0 ? ~0U : static_cast<unsigned>(last);
  if (syscall(SYS_close_range, static_cast<unsigned>(first), top, 0) == 0)
    return;
#endif
  // Used when the headers lack the system call or the kernel refuses it. Closing a number that is
  // not open merely fails.
  for (int fd = first; fd <= (last < 0 ? 65535 : last); ++fd) close(fd);
}

// Every descriptor from 3 up is closed but `keep` and `also` (-1: none).
void CloseFrom3Except(int keep, int also) {
  // The two kept numbers are sorted so that one upward pass closes the gaps around them. With 5
  // and 64, it closes 3-4, then 6-63, then 65 and up; with -1 and 64, the -1 is skipped and it
  // closes 3-63, then 65 and up.
  int low = keep < also ? keep : also;
  int high = keep < also ? also : keep;
  int first = 3;
  for (int fd : {low, high}) {
    if (fd < first) continue;
    CloseRange(first, fd - 1);
    first = fd + 1;
  }
  CloseRange(first, -1);
}

// Sends all of `bytes` within two seconds; false when the socket fails.
bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  double deadline = Now() + 2;
  while (sent < bytes.size() && Now() < deadline) {
    // MSG_DONTWAIT gives a non-blocking send without touching the file's flags, which matters for
    // the board's copy because its flags are compared later. MSG_NOSIGNAL turns a broken
    // connection into EPIPE instead of a signal that could end the test.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent,
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      // The buffer is full: wait at most 10 ms for room, then look at the deadline again.
      pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
  return sent == bytes.size();
}

// Reads from fd until `marker` has come, for at most two seconds. `before`
// gets what came ahead of it. Empty when it came, else what went wrong.
std::string ReadUntil(int fd, const std::string& marker, std::string& before) {
  std::string got;
  double deadline = Now() + 2;
  for (;;) {
    // The search covers everything gathered so far, so a marker split over two reads is still
    // found. Bytes that came after the marker are dropped.
    size_t at = got.find(marker);
    if (at != std::string::npos) {
      before = got.substr(0, at);
      return "";
    }
    double left = deadline - Now();
    if (left <= 0) return "nothing arrived within two seconds";
    pollfd p = {fd, POLLIN, 0};
    // The added millisecond rounds up: with 0.0004 seconds left, the cast alone gives 0 and the
    // loop would spin until the deadline.
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buffer[4096];
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      got.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      return "the connection has ended (end of file)";
    } else if (errno != EAGAIN && errno != EINTR) {
      return std::strerror(errno);
    }
  }
}

}  // namespace

DoorProcess::~DoorProcess() {
  // A child that has not been reaped keeps its process number, so the kill cannot reach a
  // stranger. The waitpid after it leaves no zombie behind.
  if (running()) {
    kill(pid_, SIGKILL);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  CloseFd(consoleMaster_);
  CloseFd(consoleSlave_);
  CloseFd(callerFd_);
  CloseFd(callerWrite_);
  CloseFd(callerSlave_);
  CloseFd(childStdio_);
  CloseFd(childIn_);
  CloseFd(childOut_);
  CloseFd(boardCopy_);
  CloseFd(idleCaller_);
  CloseFd(stderrRead_);
  CloseFd(stderrWrite_);
}

// A listener on 127.0.0.1 at a port the system picks, a caller connected
// to it, and the accepted end as the board's copy.
void DoorProcess::ConnectInherited() {
  // The port in `at` starts as 0, which asks the system for a free one; getsockname writes the
  // chosen port back into `at`, and connect below uses it.
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (listener < 0 ||
      bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    std::perror("loopback listener");
    CloseFd(listener);
    return;
  }
  // Connecting before accept works in one thread because the kernel completes the connection into
  // the listener's backlog.
  callerFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (callerFd_ < 0 ||
      connect(callerFd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    std::perror("connect to the loopback listener");
  }
  boardCopy_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (boardCopy_ < 0) std::perror("accept");
  CloseFd(listener);
  // As a telnet server sets its connections: keys and screens go at once.
  int on = 1;
  setsockopt(callerFd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(boardCopy_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  SetNonBlocking(callerFd_);
  // The board's copy is deliberately not passed to SetNonBlocking: the door shares its open file,
  // and these flags are the baseline for BoardCopyFlags.
  boardCopyFlagsBefore_ = fcntl(boardCopy_, F_GETFL);
}

// The test keeps the slave open as well as the master. The line therefore does not hang up when
// the door closes its copies, and CallerSettings can still read the terminal after the door has
// ended. The baseline settings are taken after MakeCooked, so they are what the door finds.
void DoorProcess::OpenCallerPty() {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&callerFd_, &callerSlave_, nullptr, nullptr, &size) != 0)
    std::perror("openpty");
  SetNonBlocking(callerFd_);
  fcntl(callerSlave_, F_SETFD, FD_CLOEXEC);
  MakeCooked(callerSlave_);
  tcgetattr(callerSlave_, &callerBefore_);
}

void DoorProcess::Prepare(const LaunchOptions& options) {
  options_ = options;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (options.console) {
    if (openpty(&consoleMaster_, &consoleSlave_, nullptr, nullptr, &size) != 0)
      std::perror("openpty");
    SetNonBlocking(consoleMaster_);
    fcntl(consoleSlave_, F_SETFD, FD_CLOEXEC);
    MakeCooked(consoleSlave_);
    tcgetattr(consoleSlave_, &consoleBefore_);
  }
  if (options.inheritedSocket) {
    if (options.inheritedFd < 3) {
      std::fprintf(stderr, "inheritedFd %d: must be 3 or more\n",
                   options.inheritedFd);
    }
    // Later code reads options_, not the argument, so replacing stdio here also steers Start, Pump
    // and callerOnSocket.
    options_.stdio = options.besideSocket;
    options_.devicePty = false;
    if (options.inheritedSocketPair) {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        std::perror("socketpair");
      callerFd_ = pair[0];
      boardCopy_ = pair[1];
      SetNonBlocking(callerFd_);
      boardCopyFlagsBefore_ = fcntl(boardCopy_, F_GETFL);
    } else {
      ConnectInherited();
    }
    if (options_.stdio == Stdio::kPty) {
      // The socket end moves aside so that callerFd_ can become the pty master. It has to stay
      // open, or the door would see the end of its inherited connection.
      idleCaller_ = callerFd_;
      callerFd_ = -1;
      OpenCallerPty();
    }
  } else if (options.stdio == Stdio::kSocket) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
      std::perror("socketpair");
    callerFd_ = pair[0];
    childStdio_ = pair[1];
    SetNonBlocking(callerFd_);
    fcntl(childStdio_, F_SETFD, FD_CLOEXEC);
  } else if (options.stdio == Stdio::kPipes) {
    int toDoor[2], fromDoor[2];
    if (pipe2(toDoor, O_CLOEXEC) != 0 || pipe2(fromDoor, O_CLOEXEC) != 0)
      std::perror("pipe2");
    childIn_ = toDoor[0];
    callerWrite_ = toDoor[1];
    callerFd_ = fromDoor[0];
    childOut_ = fromDoor[1];
    SetNonBlocking(callerFd_);
    SetNonBlocking(callerWrite_);
    // A key written after the door has gone must not end the test.
    signal(SIGPIPE, SIG_IGN);
  } else if (options.stdio == Stdio::kPty || options.devicePty) {
    // devicePty is reached only when stdio is neither a socket nor pipes; with kDevNull or
    // kConsole the terminal is made, but standard input and output stay elsewhere.
    OpenCallerPty();
    if (options.devicePty) devicePath_ = ttyname(callerSlave_);
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) std::perror("pipe2");
  stderrRead_ = pipeFds[0];
  stderrWrite_ = pipeFds[1];
  SetNonBlocking(stderrRead_);
}

void DoorProcess::Start(const std::string& binary,
                        const std::vector<std::string>& args,
                        const std::string& dir) {
  // The words are complete before argv takes pointers into them, since a later push_back could
  // move the strings. This is done before the fork because allocating memory in the child is not
  // async-signal-safe.
  std::vector<std::string> words = options_.wrapper;
  words.push_back(binary);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The child writes the moment of its exec here; the pipe closes with it.
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) std::perror("pipe2");
  markAt_ = Now();
  pid_ = fork();
  if (pid_ == 0) {
    // The door must meet the board's signals with their default actions,
    // whatever the test process does with them.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
      signal(sig, SIG_DFL);
    // The signal mask passes through both fork and exec, so whatever the test process blocks would
    // otherwise stay blocked in the door.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (options_.pendingSignal != 0) {
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, options_.pendingSignal);
      // Blocking has to come before the kill; with the default actions restored above, the signal
      // could end the child right here.
      sigprocmask(SIG_BLOCK, &one, nullptr);
      kill(getpid(), options_.pendingSignal);  // stays pending across exec
    }
    // The gate goes out of the way of the numbers the door is given.
    const int gateFd =
        fcntl(gate[1], F_DUPFD_CLOEXEC, std::max(64, options_.inheritedFd + 1));
    // The gate now sits at 64 or higher and above the inherited number: inheritedFd 5 gives at
    // least 64, inheritedFd 70 at least 71. The dup2 calls below cannot overwrite it.
    if (gateFd < 0) _exit(125);
    // A new session starts without a controlling terminal, and only a session leader without one
    // can take one with TIOCSCTTY. If neither branch below applies, the door has none.
    setsid();
    if (options_.callerIsControllingTerminal && callerSlave_ >= 0) {
      ioctl(callerSlave_, TIOCSCTTY, 0);
    } else if (options_.console) {
      ioctl(consoleSlave_, TIOCSCTTY, 0);
    }
    int in = -1, out = -1;
    if (options_.stdio == Stdio::kSocket) {
      in = out = childStdio_;
    } else if (options_.stdio == Stdio::kPty) {
      in = out = callerSlave_;
    } else if (options_.stdio == Stdio::kPipes) {
      in = childIn_;
      out = childOut_;
    } else if (options_.stdio == Stdio::kConsole) {
      in = out = consoleSlave_;
    }
    // The connection goes above its number first, so that neither the
    // standard descriptors nor the move onto its number cover it.
    int inherited = -1, keep = -1;
    if (options_.inheritedSocket && boardCopy_ >= 0) {
      keep = options_.inheritedFd;
      // With inheritedFd 5 the copy lands on 6 or higher and is moved onto 5 after the standard
      // descriptors are set; CloseFrom3Except then closes the higher copy.
      inherited = fcntl(boardCopy_, F_DUPFD, keep + 1);
      if (inherited < 0) _exit(125);
    }
    if (in < 0) in = out = open("/dev/null", O_RDWR);
    // The ends were opened with FD_CLOEXEC; the duplicates on 0, 1 and 2 do not carry it and so
    // survive the exec.
    dup2(in, 0);
    dup2(out, 1);
    dup2(stderrWrite_, 2);
    // dup2 leaves the copy open across exec (no FD_CLOEXEC).
    if (inherited >= 0 && dup2(inherited, keep) != keep) _exit(125);
    CloseFrom3Except(keep, gateFd);
    // Groups go first, because after setuid the process no longer has the right to change them.
    // runAsGroup must be set along with runAsUser, as a group of -1 is refused. Setup failures
    // leave as exit statuses that Wait returns like the door's own: 124 for the identity, 125 for
    // descriptors or the gate, 126 for the directory, 127 for the exec.
    if (options_.runAsUser >= 0 &&
        (setgroups(0, nullptr) != 0 ||
         setgid(static_cast<gid_t>(options_.runAsGroup)) != 0 ||
         setuid(static_cast<uid_t>(options_.runAsUser)) != 0)) {
      _exit(124);
    }
    // Coming after the change of user, this checks the directory's permissions for that user. A
    // relative `binary` is then resolved from `dir`.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const double at = Now();
    if (write(gateFd, &at, sizeof at) != sizeof at) _exit(125);
    if (options_.wrapper.empty()) {
      execv(binary.c_str(), argv.data());
    } else {
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  // The parent's write end must be closed before the read: if the child exits without writing, the
  // read then returns 0 instead of blocking forever, and execAt_ becomes 0.
  close(gate[1]);
  if (read(gate[0], &execAt_, sizeof execAt_) != sizeof execAt_) execAt_ = 0;
  close(gate[0]);
  // While the parent held these ends, the door's exit would not show as an end of file on the
  // socket or pipes. The pty slaves and the board's copy stay open on purpose.
  CloseFd(childStdio_);
  CloseFd(childIn_);
  CloseFd(childOut_);
  CloseFd(stderrWrite_);
}

std::string DoorProcess::ConsoleCp437() const { return Utf8ToCp437(console_); }

// Does one poll and at most one read per ready stream, so it may return well before `seconds` are
// over; callers loop around it.
void DoorProcess::Pump(double seconds) {
  pollfd fds[3];
  std::string* sinks[3];
  int* owners[3];
  int n = 0;
  auto add = [&](int& fd, std::string& sink) {
    if (fd < 0) return;
    fds[n] = {fd, POLLIN, 0};
    sinks[n] = &sink;
    // The address of the field is kept, so that closing through it also resets the member to -1.
    owners[n] = &fd;
    ++n;
  };
  add(consoleMaster_, console_);
  // Once the caller has hung up the test's end is closed; nothing to read.
  if (readCaller_) add(callerFd_, caller_);
  add(stderrRead_, stderr_);
  if (n == 0) {
    // With no stream left, sleeping keeps the callers' loops from spinning until their deadlines.
    if (seconds > 0) usleep(static_cast<useconds_t>(seconds * 1e6));
    return;
  }
  // A wait shorter than a millisecond still sleeps instead of spinning.
  const int ms =
      seconds <= 0 ? 0 : std::max(1, static_cast<int>(seconds * 1000));
  int rc = poll(fds, n, ms);
  if (rc <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    char buffer[16384];
    ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      sinks[i]->append(buffer, static_cast<size_t>(got));
      if (sinks[i] == &caller_) {
        lastCallerReadAt_ = Now();
        // Zero stands for "no bytes yet", so only the first read sets this.
        if (firstCallerReadAt_ == 0) firstCallerReadAt_ = lastCallerReadAt_;
      }
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      // End of the stream: the door closed its end (the socket or the pipe)
      // or the pty has nobody left on it. Keep the descriptor for the
      // caller's line (the test may still look at its settings) but stop
      // reading it.
      if (owners[i] == &stderrRead_) {
        CloseFd(stderrRead_);
      } else if (owners[i] == &callerFd_ &&
                 (callerOnSocket() || options_.stdio == Stdio::kPipes)) {
        CloseFd(callerFd_);
      } else if (fds[i].revents & (POLLHUP | POLLERR)) {
        // A pty master whose slave is gone: nothing more will come.
        CloseFd(*owners[i]);
      }
    }
  }
}

void DoorProcess::Drain() {
  // One round takes at most 16384 bytes from a stream: 40000 bytes waiting in the stderr pipe need
  // three rounds, and a fourth that adds nothing ends the loop. The limit of 1000 keeps a door
  // that writes without pause from holding the test here.
  for (int round = 0; round < 1000; ++round) {
    size_t before = caller_.size() + console_.size() + stderr_.size();
    Pump(0);
    if (caller_.size() + console_.size() + stderr_.size() == before) return;
  }
}

void DoorProcess::ReapIfExited() {
  // Once exited_ is set the process number is free for reuse, so no further waitpid or signal may
  // go to it; running() guards the signals.
  if (pid_ <= 0 || exited_) return;
  int status;
  pid_t got = waitpid(pid_, &status, WNOHANG);
  if (got != pid_) return;
  exited_ = true;
  // This is when the exit was noticed, so it lags the real end by up to the polling interval of
  // the caller.
  exitAt_ = Now();
  if (WIFEXITED(status)) {
    status_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // SIGKILL, number 9, gives 137.
    status_ = 128 + WTERMSIG(status);
  }
}

// The text is searched before the deadline is checked, so a needle already received is found even
// with zero seconds. For the text "ab> " and the needle "> ", the match at 2 returns 4, and
// passing 4 as `from` finds the next prompt. Console offsets count CP437 bytes, not those of
// consoleUtf8().
size_t DoorProcess::WaitFor(bool console, const std::string& needle,
                            double seconds, size_t from) {
  double deadline = Now() + seconds;
  for (;;) {
    std::string converted;
    if (console) converted = ConsoleCp437();
    const std::string& text = console ? converted : caller_;
    size_t at =
        from <= text.size() ? text.find(needle, from) : std::string::npos;
    if (at != std::string::npos) return at + needle.size();
    double left = deadline - Now();
    if (left <= 0) return std::string::npos;
    ReapIfExited();
    if (exited_) {
      // Whatever the door wrote is in the kernel's buffers by now.
      size_t before = caller_.size() + console_.size();
      Drain();
      // Only new bytes justify another search; without them the needle can no longer come, and
      // waiting for the deadline would be wasted.
      if (caller_.size() + console_.size() == before) return std::string::npos;
      continue;
    }
    // Short slices let ReapIfExited notice the door's end within about 20 ms.
    Pump(left < 0.02 ? left : 0.02);
  }
}

size_t DoorProcess::WaitForCaller(const std::string& needle, double seconds,
                                  size_t from) {
  return WaitFor(false, needle, seconds, from);
}

size_t DoorProcess::WaitForConsole(const std::string& needle, double seconds,
                                   size_t from) {
  return WaitFor(true, needle, seconds, from);
}

void DoorProcess::SendCaller(const std::string& bytes) {
  size_t sent = 0;
  double deadline = Now() + 5;
  while (sent < bytes.size() && Now() < deadline) {
    // Looked up each time: a pump may close the line.
    int fd = callerWrite_ >= 0 ? callerWrite_ : callerFd_;
    if (fd < 0) return;
    ssize_t n =
        callerOnSocket()
            ? send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL)
            : write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;  // the door has gone
    } else {
      // The line is full. Reading the door's output here lets a door that is itself stuck on a
      // write get back to reading its input.
      Pump(0.01);
    }
  }
}

// The bytes pass through the terminal's line handling: while it is still cooked they are echoed
// into the console stream, and Ctrl-C becomes SIGINT instead of a byte to read.
void DoorProcess::TypeConsole(const std::string& bytes) {
  size_t sent = 0;
  double deadline = Now() + 5;
  while (sent < bytes.size() && consoleMaster_ >= 0 && Now() < deadline) {
    ssize_t n = write(consoleMaster_, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      Pump(0.01);
    }
  }
}

void DoorProcess::HangUpCaller() {
  // What has already arrived is taken first, because closing the descriptor would lose it.
  Drain();
  CloseFd(callerFd_);
  CloseFd(callerWrite_);
}

void DoorProcess::HangUpConsole() {
  Drain();
  // Closing the master hangs up the terminal; where it is the door's controlling terminal, the
  // door gets SIGHUP.
  CloseFd(consoleMaster_);
}

void DoorProcess::StopReadingCaller() {
  Drain();
  if (options_.stdio == Stdio::kPipes) {
    CloseFd(callerFd_);
    return;
  }
  if (callerFd_ >= 0) shutdown(callerFd_, SHUT_RD);
  readCaller_ = false;  // reading would see the end and close the socket
}

void DoorProcess::ResetCaller() {
  Drain();
  if (callerFd_ < 0) return;
  // Lingering switched on with a time of zero makes close drop unsent data and send a reset.
  linger reset = {1, 0};
  setsockopt(callerFd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  CloseFd(callerFd_);
}

bool DoorProcess::BoardCopyStillOpen() {
  boardCopyFailure_.clear();
  auto fail = [this](const std::string& why) {
    boardCopyFailure_ = why;
    return false;
  };
  if (!options_.inheritedSocket || boardCopy_ < 0) {
    return fail("the door was not started with an inherited socket");
  }
  // Reaping comes first so that a door that has just ended does not count as running.
  ReapIfExited();
  if (running()) return fail("the door is still running");
  Drain();  // the door's last bytes belong to caller()
  if (callerFd_ < 0) {
    return fail(
        "the caller's end is closed (hung up, or it saw the end "
        "of the connection)");
  }
  // The literals are split after \x02 because a hex escape takes every hex digit that follows: the
  // b of "board" and the c of "caller" would become part of it.
  const std::string toCaller =
      "\x02"
      "board to caller\x03";
  const std::string toBoard =
      "\x02"
      "caller to board\x03";
  std::string before;
  if (!SendAll(boardCopy_, toCaller)) {
    return fail(std::string("the board's copy cannot send: ") +
                std::strerror(errno));
  }
  // Reads the descriptor directly instead of through Pump, which would put the marker into
  // caller_; only the bytes ahead of it are added.
  std::string why = ReadUntil(callerFd_, toCaller, before);
  if (!why.empty()) return fail("board to caller: " + why);
  caller_ += before;
  if (!SendAll(callerFd_, toBoard)) {
    return fail(std::string("the caller cannot send: ") + std::strerror(errno));
  }
  why = ReadUntil(boardCopy_, toBoard, before);  // keys left unread skipped
  if (!why.empty()) return fail("caller to board: " + why);
  return true;
}

int DoorProcess::BoardCopyFlags() const {
  return boardCopy_ >= 0 ? fcntl(boardCopy_, F_GETFL) : -1;
}

void DoorProcess::Signal(int sig) {
  if (running()) kill(pid_, sig);
}

void DoorProcess::MarkTime() { markAt_ = Now(); }

int DoorProcess::Wait(double seconds) {
  double deadline = Now() + seconds;
  const double every = options_.boardReadsEvery;
  for (;;) {
    ReapIfExited();
    if (exited_) {
      // With boardReadsEvery set, bytes written after the last Drain in the loop stay unread, as
      // such a board would leave them.
      if (every <= 0) Drain();
      return status_;
    }
    if (Now() >= deadline) return -1;
    if (every > 0) {
      Drain();
      usleep(static_cast<useconds_t>(every * 1e6));
    } else {
      Pump(0.005);
    }
  }
}

// Lasts the full time even if the door ends meanwhile, and does not reap it.
void DoorProcess::Pause(double seconds) {
  double deadline = Now() + seconds;
  while (Now() < deadline) {
    double left = deadline - Now();
    Pump(left < 0.02 ? left : 0.02);
  }
}

// Asks the test's own slave descriptor, so it still answers after the door has gone, but returns
// false once HangUpConsole has closed the master.
bool DoorProcess::ConsoleSettings(termios& now) const {
  return consoleSlave_ >= 0 && tcgetattr(consoleSlave_, &now) == 0;
}

bool DoorProcess::CallerSettings(termios& now) const {
  return callerSlave_ >= 0 && tcgetattr(callerSlave_, &now) == 0;
}

std::string DescribeStatus(int status) {
  if (status < 0) return "still running";
  // A door that itself exits with 128 or more reads as killed: 137 gives "killed by signal 9"
  // either way.
  if (status >= 128) return "killed by signal " + std::to_string(status - 128);
  return "exit " + std::to_string(status);
}

std::string TermiosDifference(const termios& before, const termios& after) {
  std::string out;
  auto field = [&](const char* name, unsigned long a, unsigned long b) {
    if (a == b) return;
    char text[96];
    // Values are printed in octal, as termios flags are usually written: 8 changing to 0 in
    // c_lflag gives "c_lflag 010 -> 0; ".
    std::snprintf(text, sizeof text, "%s %#lo -> %#lo; ", name, a, b);
    out += text;
  };
  field("c_iflag", before.c_iflag, after.c_iflag);
  field("c_oflag", before.c_oflag, after.c_oflag);
  field("c_cflag", before.c_cflag, after.c_cflag);
  field("c_lflag", before.c_lflag, after.c_lflag);
  field("c_line", before.c_line, after.c_line);
  for (int i = 0; i < NCCS; ++i) {
    std::string name = "c_cc[" + std::to_string(i) + "]";
    field(name.c_str(), before.c_cc[i], after.c_cc[i]);
  }
  field("ispeed", cfgetispeed(&before), cfgetispeed(&after));
  field("ospeed", cfgetospeed(&before), cfgetospeed(&after));
  return out;
}

// Scans for ESC [ followed by digits and semicolons, and counts the sequence only if the next byte
// is r. In ESC [1;24r the parameters occupy offsets 2 to 5, so j stops at 6 and substr(2, 4) gives
// "1;24". A sequence with another final byte, or one cut off at the end, leaves the earlier result
// standing.
std::string LastScrollRegion(const std::string& ansi) {
  std::string last = "none";
  for (size_t i = 0; i + 1 < ansi.size(); ++i) {
    if (ansi[i] != '\x1b' || ansi[i + 1] != '[') continue;
    size_t j = i + 2;
    while (j < ansi.size() &&
           ((ansi[j] >= '0' && ansi[j] <= '9') || ansi[j] == ';'))
      ++j;
    if (j < ansi.size() && ansi[j] == 'r') last = ansi.substr(i + 2, j - i - 2);
  }
  return last;
}

}  // namespace quentar::test
