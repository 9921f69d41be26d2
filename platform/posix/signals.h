// The board's signals on POSIX.
//
// - Once a HangUpSignals has been made, SIGHUP, SIGTERM and SIGINT only
//   raise a flag: the door then ends as on a lost carrier, saving the
//   player, instead of dying on the spot. The handlers stay until the
//   process exits: a board's hang-up after the goodbye, in the last moment
//   before the exit, must not turn a finished visit into a death by signal.
//   The handlers are installed without SA_RESTART, so that a blocked call
//   returns with EINTR and the door sees the flag at once.
// - SIGPIPE is ignored, so that a caller who has gone shows as a failing
//   write instead of killing the door.
#pragma once

#include <csignal>

namespace quentar {

// True once SIGHUP, SIGTERM or SIGINT has arrived after a HangUpSignals was
// made. Never lowered again.
bool HangUpSignalArrived();

// Ignores SIGPIPE from now on, whoever installed what before.
void IgnoreBrokenPipe();

// The handlers and mask of a HangUpSignals, put in place for good: main runs
// it for a visit before the program's own
// initialisation, so that a board's hang-up the moment it has started the
// door already ends the visit as a hang-up. Only sigaction and
// sigprocmask: it may run before the C++ runtime has been set up.
void CatchHangUpSignals();

// Installs the handlers of the four signals and lets the three hang-up
// signals through (a board may start the door with them blocked, or one of
// them already pending: it then arrives at once, as a hang-up). Nothing is
// put back when it goes: the handlers and the mask stay as set until the
// exit. main makes one before anything else, so that no signal meets the
// door without it. Once they are in place (CatchHangUpSignals has run),
// another finds them so and asks nothing: nothing of the door's puts other
// handlers on these signals or blocks them afterwards (a detached run,
// platform/posix/detach.h, sets its own and makes no HangUpSignals).
class HangUpSignals {
 public:
  HangUpSignals();
  HangUpSignals(const HangUpSignals&) = delete;
  HangUpSignals& operator=(const HangUpSignals&) = delete;
};

}  // namespace quentar
