#include "session/sysop_keys.h"

#include <algorithm>
#include <string>

#include "session/frame.h"
#include "session/serial/port.h"
#include "session/screen.h"
#include "session/visit_clock.h"
#include "text/keys.h"
#include "text/numbers.h"

namespace quentar {
namespace {

const std::string kAltC = SpecialKey(scan::kAltC);
const std::string kAltH = SpecialKey(scan::kAltH);
const std::string kUp = SpecialKey(scan::kUp);
const std::string kDown = SpecialKey(scan::kDown);
const std::string kF1 = SpecialKey(scan::kF1);

constexpr const char* kStatusHelp =
    "Alt-C chat  Alt-H hang up  Up/Down 5 minutes more/less  F1 these keys";

const std::string kChatScreen =
    "\x1b[0m\x1b[1;1H\x1b[1;37mYour sysop would like a word with you.\x1b[2;1H"
    "\x1b[0;34m" +
    std::string(79, '\xC4') + "\x1b[3;1H";
constexpr const char* kSysopColour = "\x1b[0;1;33m";
constexpr const char* kCallerColour = "\x1b[0;1;36m";
constexpr int kChatWidth = 79;

double Now(Door& door) { return door.io.clock->MonotonicSeconds(); }

// The chat's bytes go to the console before the caller, the same bytes to
// each.
Frame& ToBoth(Frame& out, const std::string& bytes) {
  return out.Local(bytes).Caller(bytes);
}

struct Chat {
  int column = 1;
  int speaker = -1;  // 0 the sysop, 1 the caller: whose colour is set
};

// One key of either side, shown on both screens.
void Say(Door& door, Chat& chat, int who, char key) {
  const unsigned char c = static_cast<unsigned char>(key);
  std::string out;
  if (chat.speaker != who) {
    out += who == 0 ? kSysopColour : kCallerColour;
    chat.speaker = who;
  }
  if (c == '\r') {
    out += "\r\n";
    chat.column = 1;
  } else if (c == 8 || c == 127) {
    if (chat.column == 1) return;
    out += "\b \b";
    --chat.column;
  } else if (c >= 32) {
    if (chat.column > kChatWidth) {
      out += "\r\n";
      chat.column = 1;
    }
    out += key;
    ++chat.column;
  } else {
    return;  // other controls are not shown
  }
  Frame said;
  Paint(door, ToBoth(said, out));
}

void RunChat(Door& door) {
  const double start = Now(door);
  // What the screens showed, to be given back after the chat.
  const std::string console = door.visit.screens.console;
  std::string caller = door.visit.screens.caller;
  Frame screen;
  screen.ClearLocal().Caller("\x1b[2J");
  Paint(door, ToBoth(screen, kChatScreen));
  PurgeInput(LineOf(door));
  Chat chat;
  for (;;) {
    if (CallerGone(door)) EndVisitWith(EndCause::kCallerGone);
    bool any = false;
    if (door.io.console->KeyReady()) {
      std::string key = door.io.console->TakeKey();
      if (key == "\x1b") break;
      if (key.size() == 1) Say(door, chat, 0, key[0]);
      any = !key.empty();
    }
    while (CharWaiting(LineOf(door))) {
      Say(door, chat, 1, static_cast<char>(ReadChar(LineOf(door))));
      any = true;
    }
    if (!any) door.io.events->WaitForInput(0.25);
  }
  // The chat's time is given back, and the screen that was there with it.
  const double spent = Now(door) - start;
  SetSecondsLeft(door.session,
                 NumberText(door.session.secondsLeftValue + spent));
  if (caller.rfind("\x1b[2J", 0) != 0) caller.insert(0, "\x1b[2J");
  Frame back;
  Paint(door, back.ClearLocal().Local(console).Caller(caller));
  PurgeInput(LineOf(door));
  if (!StatusHelpShown(door.visit.clock)) DrawMinutes(door);
}

// The time left after Up stays within the 60-minute cap of a visit; after
// Down it stays a minute above the five under which the visit ends (Alt-H
// is the key that ends a visit). A time already beyond a bound is not
// moved further past it.
constexpr double kMostSecondsLeft = 3600;
constexpr double kFewestSecondsLeftAfterDown = 6 * 60;

void ChangeMinutes(Door& door, double minutes) {
  const double used = SecondsUsed(*door.io.clock, door.visit.clock);
  const double left = door.session.secondsLeftValue - used;
  double changed = left + minutes * 60;
  if (minutes > 0) {
    changed = std::min(changed, std::max(left, kMostSecondsLeft));
  } else {
    changed = std::max(changed, std::min(left, kFewestSecondsLeftAfterDown));
  }
  const double value = used + changed;
  SetSecondsLeft(door.session, NumberText(value));
  if (!StatusHelpShown(door.visit.clock)) DrawMinutes(door);
}

}  // namespace

bool IsSysopKey(std::string_view key) {
  return key == kAltC || key == kAltH || key == kUp || key == kDown ||
         key == kF1;
}

void ActOnSysopKey(Door& door, std::string_view key) {
  if (!door.visit.start.consoleChannelOpen) return;
  if (key == kAltC) {
    RunChat(door);
  } else if (key == kAltH) {
    door.visit.ends.sysopHungUp = true;
    door.port.dropDtr = true;
    EndVisitWith(EndCause::kCallerGone);
  } else if (key == kUp) {
    ChangeMinutes(door, kSysopMinutesStep);
  } else if (key == kDown) {
    ChangeMinutes(door, -kSysopMinutesStep);
  } else if (key == kF1) {
    std::string help(kStatusHelp);
    help.resize(80, ' ');
    door.io.console->WriteStatus(1, help);
    door.visit.clock.statusHelpUntil = Now(door) + kStatusHelpSeconds;
  }
}

}  // namespace quentar
