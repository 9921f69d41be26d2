// Runs the built door as a board would: in its own directory, with a
// pseudo-terminal as the sysop's console (its controlling terminal) and the
// caller on a socket pair, a pseudo-terminal on standard input and output,
// a pseudo-terminal the door opens itself, or a TCP connection the door
// inherits as a descriptor of its own (as a DOOR32.SYS board starts it).
// Every read has a deadline; the door is killed when the DoorProcess goes
// away.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace quentar::test {

// What the door's standard input and output are.
enum class Stdio {
  kDevNull,  // both /dev/null (no caller there)
  kSocket,   // one end of a socket pair; the test holds the other
  kPty,      // the slave of a pseudo-terminal in cooked mode
  kPipes,    // a pipe for each direction
  kConsole,  // the console's pseudo-terminal (the door in the sysop's window)
};

struct LaunchOptions {
  Stdio stdio = Stdio::kSocket;
  // A pseudo-terminal whose slave path is given to the door (the caller's
  // line in direct mode); see DoorProcess::devicePath().
  bool devicePty = false;
  // The console pseudo-terminal becomes the controlling terminal. Without
  // it the door runs with no controlling terminal at all.
  bool console = true;
  // The caller's pseudo-terminal (Stdio::kPty) is also the controlling
  // terminal, as when a board runs the door straight on the caller's tty.
  bool callerIsControllingTerminal = false;
  // A signal that is already pending, and blocked, when the door starts (a
  // board's hang-up that came the moment it started the door); 0 for none.
  int pendingSignal = 0;
  // The caller is a loopback TCP connection the door inherits on
  // descriptor `inheritedFd` (3 or more), as a DOOR32.SYS board with comm
  // type 2 hands it over (TCP_NODELAY on, as telnet servers set their
  // connections). Standard input and output are then /dev/null,
  // whatever `stdio` says, and `devicePty` is not made. The test's end of
  // the connection is the caller (caller(), SendCaller, HangUpCaller, ...);
  // the harness also keeps the board's own copy of the door's end, open
  // all along, so that BoardCopyStillOpen can tell afterwards whether the
  // door left the connection up.
  bool inheritedSocket = false;
  int inheritedFd = 5;
  // With inheritedSocket: standard input and output are /dev/null
  // (kDevNull), the console's pseudo-terminal (kConsole), or a
  // pseudo-terminal that the board pumps to the connection itself (kPty):
  // the caller is then on that terminal, and the test's end of the socket
  // stays open, unread.
  Stdio besideSocket = Stdio::kDevNull;
  // The door runs as this user and group (a test running as root plays
  // the board's user, for whom permissions count); -1: as the test runs.
  int runAsUser = -1;
  int runAsGroup = -1;
  // With inheritedSocket: the connection is one end of a local socket pair
  // instead of TCP (the board's copy is the door's end all the same).
  bool inheritedSocketPair = false;
  // A board that looks at the door's output only now and then, every this
  // many seconds, and stops reading the caller's line and standard error
  // the moment it sees the door has exited (WWIV 5 and Envy on their
  // pseudo-terminal, Synchronet on standard error): Wait then takes
  // nothing more once the door is gone. 0: the test reads every byte as it
  // comes, and what is left at the exit too.
  double boardReadsEvery = 0;
  // A program the door runs under (a tracer and its options), looked up on
  // PATH; the door's path and arguments follow its words.
  std::vector<std::string> wrapper;
};

class DoorProcess {
 public:
  DoorProcess() = default;
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Creates the lines. Call before Start so that devicePath() can go into
  // the configuration.
  void Prepare(const LaunchOptions& options);
  // Runs `binary args...` with `dir` as working directory.
  void Start(const std::string& binary, const std::vector<std::string>& args,
             const std::string& dir);

  const std::string& devicePath() const { return devicePath_; }
  pid_t pid() const { return pid_; }

  // Everything received so far. Console output is kept as sent (UTF-8);
  // ConsoleCp437 gives it back as the door's own bytes.
  const std::string& caller() const { return caller_; }
  const std::string& consoleUtf8() const { return console_; }
  std::string ConsoleCp437() const;
  const std::string& errors() const { return stderr_; }

  // Waits until the caller's (or the console's, in CP437) stream holds
  // `needle` at or after `from`. Returns the offset just past it, or
  // std::string::npos at the deadline.
  size_t WaitForCaller(const std::string& needle, double seconds,
                       size_t from = 0);
  size_t WaitForConsole(const std::string& needle, double seconds,
                        size_t from = 0);

  // Bytes from the caller / keys typed on the sysop's keyboard.
  void SendCaller(const std::string& bytes);
  void TypeConsole(const std::string& bytes);
  // The caller hangs up: the test's end of the line is closed.
  void HangUpCaller();
  // The sysop's terminal goes away (its master side is closed).
  void HangUpConsole();
  // The caller's side stops reading (a socket shut for reading, the pipe
  // from the door closed): the door's next write to it fails with EPIPE.
  // Over an inherited TCP connection nothing fails: the caller's end only
  // stops being read, and the door's writes stall once the buffers fill.
  void StopReadingCaller();
  // The caller's end of an inherited TCP connection is closed with a
  // reset instead of an end of file: the door's next read or write fails
  // with ECONNRESET or EPIPE. The board's copy is then gone too.
  void ResetCaller();
  void Signal(int sig);

  // Waits for the door to end. Returns its exit status, 128 + the signal
  // when a signal killed it, or -1 at the deadline (the door keeps running).
  int Wait(double seconds);
  bool running() const { return pid_ > 0 && !exited_; }
  // When the child was about to exec (the door, or the wrapper), on the
  // steady clock in seconds; the first and the latest moment bytes for the
  // caller were read (0 before any).
  double execAt() const { return execAt_; }
  double firstCallerReadAt() const { return firstCallerReadAt_; }
  double lastCallerReadAt() const { return lastCallerReadAt_; }
  // Seconds from Start (or from the last MarkTime) to the end of the door.
  double secondsToExit() const { return exitAt_ - markAt_; }
  void MarkTime();

  // Pumps the streams for `seconds` (the door is never left blocked on a
  // full pipe while the test waits).
  void Pause(double seconds);

  // With inheritedSocket, once the door has ended: true when the board's
  // copy and the caller's end still carry bytes both ways, so the door
  // closed its copy without shutting the connection down. A marker goes
  // from the board's copy to the caller and another back; what the door
  // wrote before is first taken into caller(), keys the door never read
  // are skipped on the board's side, and neither marker lands in caller().
  // False, with boardCopyFailure() saying why, when the connection has
  // ended, a marker does not arrive within two seconds, or the door is
  // still running.
  bool BoardCopyStillOpen();
  const std::string& boardCopyFailure() const { return boardCopyFailure_; }
  // The file status flags (F_GETFL) of the board's copy now, -1 when there
  // is none, and as they were at Start. The door shares one open file
  // with the board, so it must give O_NONBLOCK back as it found it.
  int BoardCopyFlags() const;
  int boardCopyFlagsAtStart() const { return boardCopyFlagsBefore_; }

  // The console's and the caller's terminal settings now and at Start.
  bool ConsoleSettings(termios& now) const;
  const termios& consoleSettingsAtStart() const { return consoleBefore_; }
  bool CallerSettings(termios& now) const;
  const termios& callerSettingsAtStart() const { return callerBefore_; }

 private:
  void Pump(double seconds);
  void Drain();
  void ReapIfExited();
  size_t WaitFor(bool console, const std::string& needle, double seconds,
                 size_t from);
  // The caller's line is a socket (send, an end of file closes it).
  bool callerOnSocket() const {
    return (options_.inheritedSocket && options_.stdio != Stdio::kPty) ||
           options_.stdio == Stdio::kSocket;
  }
  void OpenCallerPty();
  void ConnectInherited();

  LaunchOptions options_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  double markAt_ = 0, exitAt_ = 0;
  double execAt_ = 0, firstCallerReadAt_ = 0, lastCallerReadAt_ = 0;

  int consoleMaster_ = -1, consoleSlave_ = -1;
  int callerFd_ = -1;     // the test's end of the caller's line
  int callerWrite_ = -1;  // where the test writes, when not callerFd_
  int childIn_ = -1;      // the door's ends of the pipes
  int childOut_ = -1;
  int callerSlave_ = -1;  // the pty slave given to the door (kept open)
  int childStdio_ = -1;   // the door's end of a socket pair
  int boardCopy_ = -1;    // the door's end of an inherited connection
  int idleCaller_ = -1;   // the caller's end of it, when the caller is on
                          // a pty instead
  int boardCopyFlagsBefore_ = -1;
  std::string boardCopyFailure_;
  int stderrRead_ = -1, stderrWrite_ = -1;
  bool readCaller_ = true;
  std::string devicePath_;
  termios consoleBefore_{}, callerBefore_{};

  std::string caller_, console_, stderr_;
};

// The exit status printed for humans ("exit 0", "signal 9", "still running").
std::string DescribeStatus(int status);

// Compares every field of two terminal settings; empty when equal, else the
// fields that differ.
std::string TermiosDifference(const termios& before, const termios& after);

// The last scrolling-region sequence in an ANSI stream ("1;24", "" for a
// reset), or "none" when there is none.
std::string LastScrollRegion(const std::string& ansi);

}  // namespace quentar::test
