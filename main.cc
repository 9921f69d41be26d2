// quentar CONFIGFILE [/L] [/U]: one caller's visit, started by the board in
// the door's directory. Exit status 0 after the goodbye, 1 for a start-up
// refusal, 2 after an unexpected error. "--help" (or "-h") and "--version"
// as the first argument only print and exit 0; "--players", "--remove" and
// "--new-season" are the sysop's commands for the players (admin/).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "admin/players.h"
#include "session/door.h"
#include "platform/posix/clock.h"
#include "platform/posix/console.h"
#include "platform/posix/events.h"
#include "platform/posix/fd_stream.h"
#include "platform/posix/files.h"
#include "platform/posix/line.h"
#include "platform/posix/signals.h"
#include "visit/end.h"

namespace {

constexpr const char* kUsage =
    "usage: quentar CONFIGFILE [/L] [/U]\n"
    "       quentar --help | --version\n"
    "\n"
    "A Klondike solitaire door: a bulletin-board system starts it for one\n"
    "caller at a time, in the door's directory.\n"
    "\n"
    "  quentar CONFIGFILE      a visit of the caller the board's dropfile\n"
    "                          names (CONFIGFILE's line 3 says where it is)\n"
    "  quentar CONFIGFILE /L   a local visit: the door asks for a name on\n"
    "                          the console and reads no dropfile\n"
    "  /U                      the caller's terminal speaks UTF-8: the door\n"
    "                          sends UTF-8 instead of CP437 and reads the\n"
    "                          caller's keys as UTF-8\n"
    "  -h, --help              show this text\n"
    "  --version               show the door's version\n"
    "\n"
    "The working directory is the door's directory, shared by every node:\n"
    "the door keeps QUENTAR.USR (the players), QUENTAR.ERR (the last\n"
    "unexpected error) and QUENTAR.LOG (one line per visit) there, and reads\n"
    "PLAYER.DOC (the caller's instructions) from there. CONFIGFILE holds\n"
    "twelve lines; the manual page quentar(6) says what each one is.\n";

// "--help", "-h" or "--version" as the first argument: prints the answer to
// standard output and returns true, with the exit status in *status (1 when
// the text could not be written). Any other command line returns false.
bool AnswerInfoRequest(int argc, char** argv, int* status) {
  if (argc < 2) return false;
  const char* first = argv[1];
  if (std::strcmp(first, "--version") == 0) {
    std::printf("quentar %s\n", quentar::kVersion);
  } else if (std::strcmp(first, "--help") == 0 ||
             std::strcmp(first, "-h") == 0) {
    std::fputs(kUsage, stdout);
  } else {
    return false;
  }
  *status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  return true;
}

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

// A board starts a visit with the configuration first; the options (the
// sysop's) keep the signals as they come.
bool StartsAVisit(int argc, char** argv) {
  return argc < 2 || argv[1][0] != '-';
}

// A board's hang-up may come the moment it has started the door, and it
// must end the visit as a hang-up, never kill the door. The handlers go in
// from the executable's pre-initialisation array: before the C library's
// and the C++ runtime's own initialisation, a good part of the time
// between the exec and main.
void CatchHangUpsFromTheStart(int argc, char** argv, char** /*environment*/) {
  if (StartsAVisit(argc, argv)) quentar::CatchHangUpSignals();
}

}  // namespace

__attribute__((section(".preinit_array"), used)) void (*const
    kCatchHangUpsFromTheStart)(int, char**, char**) = CatchHangUpsFromTheStart;

int main(int argc, char** argv) {
  using namespace quentar;
  // A visit's handlers have been in place since before main (see
  // CatchHangUpsFromTheStart), and stay until the program ends.
  std::optional<HangUpSignals> signals;
  int infoStatus = 0;
  if (AnswerInfoRequest(argc, argv, &infoStatus)) return infoStatus;
  // The sysop's commands for the players run no visit.
  if (argc > 1 && IsPlayerCommand(argv[1])) {
    PosixClock clock;
    PosixFileSystem files;
    Platform io;
    io.clock = &clock;
    io.files = &files;
    StandardStreams standard;
    return RunPlayerCommand(argc, argv, io, standard.in, standard.out,
                            standard.err, isatty(0) != 0);
  }
  if (!StartsAVisit(argc, argv)) signals.emplace();
  PosixClock clock;
  PosixRandom random;
  PosixConsole console;
  // Declared before the line, so that it runs after the line has been
  // closed and restored: the console's settings are the outermost.
  ConsoleGuard guard(console);
  PosixLine line;
  // The caller's line (standard input, or the device opened directly) may
  // be this very terminal: then there is no local console.
  auto detachWhenSame = [&console](int fd) {
    if (console.IsSameTerminal(fd)) console.Detach();
  };
  line.onOpenStdio = detachWhenSame;
  line.onOpenDevice = detachWhenSame;
  line.hangUpRequested = [] { return HangUpSignalArrived(); };
  // Output leaves when the door waits or sleeps, one write a side.
  console.batchOutput = true;
  line.batchOutput = true;
  clock.beforeSleep = [&console, &line] {
    line.Flush();
    console.Flush();
  };
  PosixEvents events(&console, &line);
  PosixFileSystem files;

  Door door;
  door.io.clock = &clock;
  door.io.random = &random;
  door.io.console = &console;
  door.io.line = &line;
  door.io.events = &events;
  door.io.files = &files;
  door.visit.commandTail = CommandTail(argc, argv);

  return RunVisit(door);
}
