// quentar CONFIGFILE [/L] [/U] [/R]: one caller's visit, started by the board
// in the door's directory. Exit status 0 after the goodbye, 1 for a start-up
// refusal, 2 after an unexpected error. "--help" (or "-h") and "--version"
// as the first argument only print and exit 0; "--players", "--remove" and
// "--new-season" are the sysop's commands for the players, "--check" the
// check of a set-up, "--league-export" and "--league-import" the league's
// (admin/; admin/options.h keeps the list of options).
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "admin/check.h"
#include "league/commands.h"
#include "admin/options.h"
#include "admin/players.h"
#include "session/door.h"
#include "platform/posix/clock.h"
#include "platform/posix/console.h"
#include "platform/posix/detach.h"
#include "platform/posix/events.h"
#include "platform/posix/files/fd.h"
#include "platform/posix/files/files.h"
#include "platform/posix/line.h"
#include "platform/posix/probes.h"
#include "platform/posix/signals.h"
#include "visit/end.h"

namespace {

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

// What a sysop's command said, out first: its status, or 1 when the report
// could not be written whole (a full disk under a redirection).
int WrittenOut(const quentar::CommandOutput& output, int status) {
  const bool written = quentar::WriteAllOf(1, output.out) == 0;
  quentar::WriteAllOf(2, output.err);
  return written || status != 0 ? status : quentar::kExitRefused;
}

// The sysop's terminal asked: what the command has said so far, then the
// question, then one line of answer.
bool AskOnTerminal(quentar::CommandOutput& output, const std::string& question,
                   std::string& answer) {
  quentar::WriteAllOf(1, output.out + question);
  output.out.clear();
  return quentar::ReadLineOf(0, answer);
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

__attribute__((section(".preinit_array"),
               used)) void (*const kCatchHangUpsFromTheStart)(int, char**,
                                                              char**) =
    CatchHangUpsFromTheStart;

int main(int argc, char** argv) {
  using namespace quentar;
  // A visit's handlers have been in place since before main (see
  // CatchHangUpsFromTheStart), and stay until the program ends.
  std::optional<HangUpSignals> signals;
  int infoStatus = 0;
  if (CommandOutput answer;
      AnswerInfoRequest(argc, argv, answer, &infoStatus)) {
    return WrittenOut(answer, infoStatus);
  }
  // The sysop's commands for the players run no visit.
  if (argc > 1 && IsPlayerCommand(argv[1])) {
    // The sysop's Ctrl-C or a dropped session only asks a change to stop:
    // it is finished or undone, never left half done. Kept to the very
    // exit, so that a command that is done is never killed on its way out.
    // A listing stops on Ctrl-C as any program does.
    if (std::strcmp(argv[1], "--players") != 0) signals.emplace();
    PosixEvents events(nullptr, nullptr);
    PosixClock clock;
    PosixFileSystem files;
    PosixProbes probes;
    Platform io;
    io.clock = &clock;
    io.files = &files;
    io.probes = &probes;
    io.events = &events;
    CommandOutput output;
    if (isatty(0) != 0) output.ask = AskOnTerminal;
    return WrittenOut(output, RunPlayerCommand(argc, argv, io, output));
  }
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    PosixClock clock;
    PosixFileSystem files;
    PosixProbes probes;
    Platform io;
    io.clock = &clock;
    io.files = &files;
    io.probes = &probes;
    CommandOutput output;
    return WrittenOut(output, RunCheck(argc, argv, io, output));
  }
  // The league's import and export run no visit either.
  if (argc > 1 && IsLeagueCommand(argv[1])) {
    PosixClock clock;
    PosixFileSystem files;
    PosixProbes probes;
    Platform io;
    io.clock = &clock;
    io.files = &files;
    io.probes = &probes;
    CommandOutput output;
    return WrittenOut(
        output, RunLeagueCommand(argc, argv, io, std::time(nullptr), output));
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
  PosixProbes probes;

  Door door;
  door.io.clock = &clock;
  door.io.random = &random;
  door.io.console = &console;
  door.io.line = &line;
  door.io.events = &events;
  door.io.files = &files;
  door.io.probes = &probes;
  door.visit.start.commandTail = CommandTail(argc, argv);

  int status = RunVisit(door);
  // A board may stop reading the moment the door exits: a refusal or an
  // error it has not read yet would be cut short. A local visit's terminal
  // is the sysop's own, whose shell reads on.
  console.WaitUntilRead(!door.session.local);
  // After the goodbye, the league's run (when QUENTAR.LGC asks for one)
  // goes on in a process of its own: the caller is back on the board now.
  const AfterVisit league = LeagueAfterVisit(files);
  if (status == kExitGoodbye && argc > 1 &&
      (league.import || league.exportStanding)) {
    const std::string configPath = argv[1];
    RunDetached([&] {
      PosixFileSystem leagueFiles;
      PosixProbes leagueProbes;
      Platform leagueIo;
      leagueIo.clock = &clock;
      leagueIo.files = &leagueFiles;
      leagueIo.probes = &leagueProbes;
      return RunLeagueAfterVisit(leagueIo, configPath, league,
                                 std::time(nullptr));
    });
  }
  return status;
}
