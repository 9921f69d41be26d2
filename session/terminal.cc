#include "session/terminal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "session/serial/port.h"
#include "session/sysop_keys.h"
#include "text/ansi.h"

namespace quentar {
namespace {

constexpr double kInactivitySeconds = 180;
constexpr double kGraceSeconds = 10;
constexpr double kLongestSleep = 0.25;  // wake at least four times a second

using ansi::At;
using ansi::kBlink;
using ansi::kBright;
using ansi::kMagenta;
using ansi::kRed;
using ansi::kReset;
using ansi::Sgr;

constexpr char kWarningText[] = "INACTIVITY WARNING - PRESS A KEY NOW!";

// The warning blinks in bright red on row 24 from column 35; its erasure
// covers it with as many blanks.
std::string Warning() {
  return At(24, 35) + Sgr(kReset, kBright, kBlink, kRed) + kWarningText;
}

std::string WarningErased() {
  return At(24, 35) + Sgr(kReset) + std::string(sizeof kWarningText - 1, ' ');
}

std::string OutOfTime() {
  return At(10, 7) + Sgr(kReset, kBright, kMagenta) +
         "You are out of Time!  You may play again when you have more time!";
}

double Elapsed(Door& door, double since) {
  return door.io.clock->MonotonicSeconds() - since;
}

double Now(Door& door) { return door.io.clock->MonotonicSeconds(); }

// Sleeps until input may have come, or until a little past `due` (an
// absolute monotonic time; the deadlines are "more than", so landing exactly
// on one would need another pass), at most a quarter of a second.
void SleepUntilInputOr(Door& door, double due) {
  double t = std::min(kLongestSleep, due - Now(door) + 0.001);
  door.io.events->WaitForInput(std::max(t, 0.001));
}

enum class Side { kLocal, kCaller };

// The passes of a key wait: the inactivity watch, the local keyboard, the
// session check, the caller's buffer. Returns which side has a key; a local
// key has been taken into `localKey`, a caller's byte is still buffered.
Side WaitForEitherSide(Door& door, double& inactiveSince,
                       std::string& localKey) {
  for (;;) {
    if (Elapsed(door, inactiveSince) > kInactivitySeconds) {
      WarnInactivity(door);
      inactiveSince = Now(door);
    }
    if (door.io.console->KeyReady()) {
      localKey = door.io.console->TakeKey();
      if (IsSysopKey(localKey) && door.visit.start.consoleChannelOpen) {
        ActOnSysopKey(door, localKey);
        inactiveSince = Now(door);  // the sysop is there; a chat was activity
        continue;
      }
      if (!localKey.empty()) return Side::kLocal;
    }
    CheckSession(door, true);
    if (CharWaiting(LineOf(door))) return Side::kCaller;
    SleepUntilInputOr(door, inactiveSince + kInactivitySeconds);
  }
}

}  // namespace

std::string GetKey(Door& door, std::string_view validKeys) {
  double inactiveSince = Now(door);
  for (;;) {
    PurgeInput(LineOf(door));
    std::string key;
    if (WaitForEitherSide(door, inactiveSince, key) == Side::kCaller) {
      int byte = ReadChar(LineOf(door));
      if (byte < 0) continue;  // gone between the test and the read
      key.assign(1, static_cast<char>(byte));
    }
    // A rejected key is no activity: inactiveSince stays as it was.
    if (validKeys.empty() || validKeys.find(key) != std::string_view::npos) {
      return key;
    }
  }
}

void WaitAnyKey(Door& door) {
  double inactiveSince = Now(door);
  PurgeInput(LineOf(door));
  std::string key;
  WaitForEitherSide(door, inactiveSince, key);
}

void WarnInactivity(Door& door) {
  double graceStart = Now(door);
  Paint(door, Frame{}.Both(Warning()));
  PurgeInput(LineOf(door));
  for (;;) {
    if (Elapsed(door, graceStart) > kGraceSeconds) {
      door.visit.ends.endedForInactivity = true;
      EndVisitWith(EndCause::kInactivity);
    }
    if (door.io.console->KeyReady()) {
      std::string key = door.io.console->TakeKey();
      if (IsSysopKey(key) && door.visit.start.consoleChannelOpen) {
        ActOnSysopKey(door, key);
      }
      if (!key.empty()) break;
    }
    CheckSession(door, true);
    if (CharWaiting(LineOf(door))) break;  // the calling wait takes it
    SleepUntilInputOr(door, graceStart + kGraceSeconds);
  }
  Paint(door, Frame{}.Both(WarningErased()));
}

void Delay(Door& door, double seconds) {
  double deadline = Now(door) + seconds;
  for (;;) {
    CheckSession(door, false);
    if (Now(door) > deadline) return;
    SleepUntilInputOr(door, deadline);
  }
}

void ShowOutOfTime(Door& door) {
  door.visit.ends.endedForTime = true;
  Frame screen;
  screen.ClearLocal().Local(OutOfTime()).Caller(ansi::kClear + OutOfTime());
  Paint(door, screen);
  Delay(door, 3);
}

}  // namespace quentar
