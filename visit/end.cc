#include "visit/end.h"

#include <exception>

#include "records/bulletins.h"
#include "records/save.h"
#include "records/visit_log.h"
#include "session/errors.h"
#include "session/serial/port.h"
#include "session/terminal.h"
#include "visit/goodbye.h"
#include "visit/session.h"

namespace quentar {
namespace {

// One try at an end; throws the next end when one is found on the way.
int RunEnd(Door& door, const VisitEnd& end) {
  switch (end.cause) {
    case EndCause::kRefused: return EndProgram(door, kExitRefused);
    case EndCause::kError:
      return FatalError(door, end.handler, end.code, end.failure);
    case EndCause::kTimeUp: ShowOutOfTime(door); break;
    case EndCause::kDeclined:
    case EndCause::kOutOfPlays:
    case EndCause::kCallerGone:
    case EndCause::kInactivity: break;
  }
  if (!door.visit.start.nameUnconfirmed) {
    SavePlayer(FileWorkOf(door), door.session.callerName, door.visit.tally,
               door.player, door.playerAtCheckIn);
    WriteBulletins(FileWorkOf(door), door.config);
  }
  FinishSession(door);
  return EndProgram(door, kExitGoodbye);
}

// An error no handler of the door caught: the sysop is told, the line and
// the console are given back, and the error log says what it was.
int UnexpectedEnd(Door& door, const std::string& what) {
  std::string text = "UNEXPECTED ERROR";
  if (!what.empty()) text += ": " + what;
  door.io.console->WriteNotice(kLineEnd + text + kLineEnd);
  if (door.io.line != nullptr) door.io.line->Close();
  door.io.console->Close();
  // The notice above has told the sysop already (on standard error when
  // there is no console), so a log that cannot be written loses nothing.
  door.io.files->WriteFile(kErrorLogName, text + kLineEnd).IgnoreError();
  return kExitError;
}

}  // namespace

int RunVisit(Door& door) {
  try {
    try {
      RunSession(door);
    } catch (const VisitEnd& end) {
      return EndVisit(door, end);
    }
  } catch (const std::exception& e) {
    return UnexpectedEnd(door, e.what());
  } catch (...) {
    return UnexpectedEnd(door, "");
  }
}

int EndVisit(Door& door, const VisitEnd& end) {
  VisitEnd current = end;
  // What ended the visit is the first end, unless an error came on the way.
  VisitEnd why = end;
  for (;;) {
    try {
      int status = RunEnd(door, current);
      LogVisit(door, why);
      return status;
    } catch (const VisitEnd& again) {
      current = again;
      if (again.cause == EndCause::kError) why = again;
    }
  }
}

int EndProgram(Door& door, int status) {
  ClosePort(LineOf(door));
  door.io.console->Close();
  return status;
}

}  // namespace quentar
