// The shared records of one visit, each of one concern, gathered in the one
// `Door` of the run. The configuration, the caller's session, the tally and
// the door's file names are in session/facts.h, the clock's readings in
// session/visit_clock.h, below the Door, for the code that reads them alone
// (the screens' drawing, the file work). What works on most of the visit (the
// screens, the key waits, the command loop, the end) takes the Door; what works
// on a few of its records takes those, so that its signature says what it
// touches and a test calls it without a whole Door.
#pragma once

#ifdef QUENTAR_WITHOUT_DOOR
#error "this layer reads session/facts.h and session/frame.h, not the Door"
#endif

#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "game/game_state.h"
#include "game/player.h"
#include "platform/platform.h"
#include "session/facts.h"
#include "session/visit_clock.h"
#include "session/visit_end.h"
#include "text/ansi.h"
#include "text/cp437.h"
#include "text/telnet.h"

namespace quentar {

// State of the serial-port component (session/serial/port.h).
struct PortState {
  enum class Kind { kNone, kStdio, kDevice, kInherited };
  Kind kind = Kind::kNone;
  int carrierWatch = 0;                // 2 after OpenPort, 0 when switched off
  bool hungUp = false;                 // the line has gone for good
  std::string openFailure;             // a device that could not be opened: why
  std::deque<unsigned char> received;  // bounded receive buffer
  // The caller's terminal speaks UTF-8 (/U): what the door sends is
  // translated from CP437, what the caller types back to CP437.
  bool utf8 = false;
  ConsoleTranslator toCaller{ConsoleTranslator::Screen::kCaller};
  Utf8KeyReader fromCaller;
  // The caller's line is a socket whose client speaks telnet (a DOOR32.SYS
  // comm type 2): received bytes go through the filter, sent bytes have
  // their 0xFF doubled.
  bool telnet = false;
  TelnetFilter telnetFilter;
  bool dropDtr = false;  // the sysop hung up: a serial line drops DTR
};

// The marks an end leaves, so that an end found while it runs does not wait
// for the caller again (visit/end.h), and what ended it when the visit log
// must tell.
struct EndMarks {
  bool endedForInactivity = false;  // no key came after the warning
  bool endedForTime = false;        // the out-of-time end is under way
  bool sysopHungUp = false;         // the sysop's Alt-H ended the visit
};

// What each screen shows: the bytes sent to it since it was last cleared
// (RecordScreen), so that a chat can give the screen back as it was.
struct ScreenRecords {
  std::string console;
  std::string caller;
};

// How the visit was started: the command line it reads its switches from,
// and whether the sysop's console is the door's.
struct StartUp {
  std::string commandTail;          // the command line after the program name
  bool consoleChannelOpen = false;  // set by OpenChannels
  // A local name typed and not yet confirmed: an end now saves nothing
  // (no record, no bulletins) for a name nobody has said is theirs.
  bool nameUnconfirmed = false;
};

// What the visit log tells beyond the counts: the last refusal the sysop
// saw, and how the caller's line was found.
struct Notices {
  std::string lastNotice;  // the last notice for the sysop (a refusal)
  std::string lineNote;    // how the caller's line was found, when the
                           // dropfile alone did not say
};

// Values of the visit, one record for each concern.
struct Visit {
  StartUp start;
  VisitClock clock;
  EndMarks ends;
  ScreenRecords screens;
  Notices notices;
  VisitTally tally;
};

// Bytes kept of a screen at most; a longer screen is not given back.
inline constexpr size_t kMostScreenBytes = size_t{64} * 1024;

// Adds bytes sent to a screen to its record. A caller's screen starts again
// at each "\e[2J" in them; the console's at each ClearLocalText.
inline void RecordScreen(std::string& record, std::string_view bytes,
                         bool clearsAt2J) {
  size_t clear =
      clearsAt2J ? bytes.rfind(ansi::kClear) : std::string_view::npos;
  if (clear != std::string_view::npos) {
    record.assign(bytes.substr(clear));
    return;
  }
  if (record.size() + bytes.size() > kMostScreenBytes) {
    record = ansi::kClear;  // too much to give back: a clear screen instead
    return;
  }
  record.append(bytes);
}

struct Door {
  Platform io;
  Config config;
  SessionInfo session;
  GameState game;
  UserRecord player;  // the current record, from check-in to the end
  // The counters as the user file held them at check-in (zero for a new
  // player), or as last saved: the save adds what this visit changed to what
  // the file holds by then, so that two nodes serving one player at the same
  // time lose neither's games.
  UserRecord playerAtCheckIn;
  Visit visit;
  PortState port;
};

}  // namespace quentar
