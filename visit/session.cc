#include "visit/session.h"

#include <cmath>
#include <cstdint>

#include "records/checkin.h"
#include "records/set_up.h"
#include "records/visit_log.h"
#include "session/config.h"
#include "session/dropfile.h"
#include "session/serial/setup.h"
#include "session/terminal.h"
#include "visit/commands.h"
#include "visit/goodbye.h"
#include "visit/local_name.h"
#include "visit/screens.h"

namespace quentar {
namespace {

constexpr double kMostSecondsPerVisit = 3600;
constexpr const char* kNoAnsi = "This game requires ANSI!";

}  // namespace

void CapTimeLeft(SessionInfo& session) {
  if (session.secondsLeftValue > kMostSecondsPerVisit) {
    SetSecondsLeft(session, "3600");
  }
}

void IdentifyCaller(Door& door) {
  if (LocalSwitchInTail(door.visit.start.commandTail)) {
    RequireLocalTerminal(door, "with /L");
    PromptLocalName(door);
    return;
  }
  DropfileOutcome outcome =
      ReadDropfile(FileWorkOf(door), door.config.dropfilePath, door.session);
  if (outcome == DropfileOutcome::kRead)
    LookAtHandOver(door.session, door.config, door.io.line);
  // A board that hands a remote caller over on standard input may have made
  // the caller's terminal the door's own: from here on no notice may reach
  // the caller, and the board's log (standard error) gets them instead.
  bool remote = outcome != DropfileOutcome::kRead || !door.session.local;
  if (remote && CallerOnBoardDriver(door.session, door.config)) {
    door.io.console->StandAsideForStdio();
  }
  if (outcome != DropfileOutcome::kRead) {
    ShowRefusal(door, DropfileRefusal(outcome),
                DropfileRefusalDetail(*door.io.probes, door.config.dropfilePath,
                                      outcome));
    EndVisitWith(EndCause::kRefused);
  }
  if (!remote) {
    RequireLocalTerminal(
        door, "as the dropfile " + door.config.dropfilePath + " says");
  }
}

void RequireLocalTerminal(Door& door, const std::string& why) {
  if (door.io.console->HasTerminal()) return;
  // Nobody would see the visit, which would end only at the inactivity
  // limit.
  ShowNotice(door, "A local visit (" + why +
                       ") needs the sysop's terminal, and the door has none "
                       "(no controlling terminal). Run it from a terminal, or "
                       "have the board write a dropfile of a remote caller." +
                       kLineEnd);
  EndVisitWith(EndCause::kRefused);
}

void RunSession(Door& door) {
  // The session clock starts here: reading the configuration and the
  // dropfile and the title screen all count against the caller's time.
  door.visit.clock = StartVisitClock(*door.io.clock);
  door.io.console->Open();
  ReadConfig(door);
  // Seeded once per run, from the clock to the microsecond.
  door.io.random->Seed(static_cast<uint64_t>(
      std::llround(ClockReading(*door.io.clock, door.visit.clock) * 1e6)));
  IdentifyCaller(door);
  CheckInPlayer(FileWorkOf(door), door.config, door.session.callerName,
                door.player, door.playerAtCheckIn);
  CapTimeLeft(door.session);
  OpenChannels(door);
  RequireAnsi(door);
  // What the visit will need later, looked at now: the sysop hears of a
  // slip before a caller meets it; the visit goes on as ever.
  ReportSetUpProblems(door);
  ShowTitleScreen(door);
  if (!CheckDailyPlays(*door.io.clock, door.config, door.visit.tally,
                       door.player))
    ShowOutOfPlays(door);
  DealNextGame(door.game, door.player, *door.io.random, door.visit.tally);
  ShowBoard(door);
  RunCommandLoop(door);
}

void ReportSetUpProblems(Door& door) {
  for (const SetUpItem& item :
       CheckWhatAVisitNeeds(*door.io.probes, door.config)) {
    if (item.ok) continue;
    const std::string line = SetUpLine(item);
    Paint(door, Frame{}.Local("Set-up: " + line + kLineEnd));
    LogSetUpProblem(door, line);
  }
}

void RequireAnsi(Door& door) {
  if (door.session.ansi) return;
  ShowNotice(door, std::string(kNoAnsi) + kLineEnd);
  Paint(door, Frame{}.Caller(kNoAnsi));
  EndVisitWith(EndCause::kRefused);
}

}  // namespace quentar
