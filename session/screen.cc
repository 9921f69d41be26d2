/*
 * Writes text to the caller's line and the sysop's console, and checks between pieces whether the
 * visit may go on. Paint hands each step of a frame to one or both sides or to CheckSession. The
 * visit's state holds a separate record of each side's screen, and the minutes last drawn, against
 * which CheckSession decides whether to redraw them.
 */
#include "session/screen.h"

#include "session/serial/port.h"
#include "session/visit_clock.h"

namespace quentar {
namespace {

constexpr double kDaySeconds = 86400;
constexpr float kReserveMinutes = 5;
constexpr float kRedrawStep = 0.01f;

double Now(Door& door) { return door.io.clock->MonotonicSeconds(); }

}  // namespace

bool CallerGone(Door& door) {
  // With a port open and its carrier watched, CarrierLost also takes in the bytes that have
  // arrived. In a visit without a port it is false, and the other three tests decide.
  return CarrierLost(LineOf(door)) || door.io.events->HangUpRequested() ||
         door.io.console->HungUp() || door.visit.ends.sysopHungUp;
}

void Show(Door& door, std::string_view text) {
  // The caller first: the console's copy never delays the caller's.
  Transmit(LineOf(door), door.visit.screens.caller, text);
  ShowLocal(door, text);
}

void Paint(Door& door, const Frame& frame) {
  for (const Frame::Step& step : frame.steps) {
    switch (step.op) {
      case Frame::Op::kBoth: Show(door, frame.Bytes(step)); break;
      case Frame::Op::kLocal: ShowLocal(door, frame.Bytes(step)); break;
      case Frame::Op::kCaller:
        Transmit(LineOf(door), door.visit.screens.caller, frame.Bytes(step));
        break;
      case Frame::Op::kClearLocal: ClearLocalText(door); break;
      case Frame::Op::kStatusLine:
        door.io.console->WriteStatus(1, frame.Bytes(step));
        break;
      case Frame::Op::kCheck: CheckSession(door, true); break;
      case Frame::Op::kCheckNoLimit: CheckSession(door, false); break;
    }
  }
}

void ShowLocal(Door& door, std::string_view text) {
  RecordScreen(door.visit.screens.console, text, false);
  door.io.console->Write(text);
}

void ShowNotice(Door& door, std::string_view text) {
  door.visit.notices.lastNotice = text;
  door.io.console->WriteNotice(text);
}

void ShowNoticeEverywhere(Door& door, std::string_view text) {
  door.visit.notices.lastNotice = text;
  door.io.console->WriteNoticeEverywhere(text);
}

void ShowRefusal(Door& door, std::string_view text, std::string_view detail) {
  // One notice, so that every place it goes gets every line of it: half a
  // refusal in the board's log tells its sysop nothing.
  const std::string whole = std::string(text) + std::string(detail);
  if (detail.empty()) {
    door.io.console->WriteNotice(whole);
  } else {
    door.io.console->WriteNoticeEverywhere(whole);
  }
  door.visit.notices.lastNotice = whole;
}

void ClearLocalText(Door& door) {
  // The record is emptied together with the screen, so that it does not keep text the sysop no
  // longer sees.
  door.visit.screens.console.clear();
  door.io.console->ClearText();
}

void CheckSession(Door& door, bool enforceTimeLimit) {
  if (CallerGone(door)) EndVisitWith(EndCause::kCallerGone);
  RestoreStatusLineWhenDue(door);

  Visit& visit = door.visit;
  // This must come before MinutesLeft reads the start. A start of 86000 and a reading of 100 give
  // a start of -400, so the difference is 500 seconds and not a negative number.
  if (ClockReading(*door.io.clock, visit.clock) < visit.clock.sessionStart) {
    visit.clock.sessionStart -= kDaySeconds;  // midnight has passed
  }
  float minutes = MinutesLeft(*door.io.clock, door.visit.clock, door.session);

  // Once the out-of-time end is under way its own key waits must not start
  // it again.
  if (enforceTimeLimit && minutes < kReserveMinutes &&
      !visit.ends.endedForTime) {
    EndVisitWith(EndCause::kTimeUp);
  }
  // Zero means never drawn. With 42.50 shown, 42.495 is left alone (42.505 is above 42.50), while
  // 42.48 is drawn.
  if (visit.clock.shownMinutes != 0 &&
      minutes + kRedrawStep > visit.clock.shownMinutes) {
    return;
  }
  // shownMinutes stays as it was here, so the field is still due at a later check.
  if (!visit.start.consoleChannelOpen || StatusHelpShown(visit.clock)) return;
  visit.clock.shownMinutes = minutes;
  door.io.console->WriteStatus(kMinutesColumn, MinutesField(minutes));
}

void DrawMinutes(Door& door) {
  door.visit.clock.shownMinutes =
      MinutesLeft(*door.io.clock, door.visit.clock, door.session);
  door.io.console->WriteStatus(kMinutesColumn,
                               MinutesField(door.visit.clock.shownMinutes));
}

bool StatusHelpShown(const VisitClock& clock) {
  return clock.statusHelpUntil > 0;
}

void RestoreStatusLineWhenDue(Door& door) {
  if (!StatusHelpShown(door.visit.clock) ||
      Now(door) <= door.visit.clock.statusHelpUntil) {
    return;
  }
  // Cleared first, so that the rest of CheckSession may draw minutes again. The minutes come last
  // because the status line is written from column 1.
  door.visit.clock.statusHelpUntil = 0;
  door.io.console->WriteStatus(1, StatusLineText(door.session));
  DrawMinutes(door);
}

}  // namespace quentar
