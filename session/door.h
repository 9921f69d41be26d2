// The shared records of one visit, each of one concern, gathered in the one
// `Door` of the run. What works on most of the visit (the screens, the key
// waits, the command loop, the end) takes the Door; what works on a few of
// its records takes those, so that its signature says what it touches and a
// test calls it without a whole Door.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "game/game_state.h"
#include "game/player.h"
#include "platform/platform.h"
#include "session/visit_end.h"
#include "text/ansi.h"
#include "text/cp437.h"
#include "text/numbers.h"
#include "text/telnet.h"

namespace quentar {

inline constexpr const char* kVersion = "1.2";
inline constexpr const char* kLineEnd = "\r\n";
inline constexpr const char* kUserFileName = "QUENTAR.USR";
inline constexpr const char* kErrorLogName = "QUENTAR.ERR";
inline constexpr const char* kInstructionsName = "PLAYER.DOC";
inline constexpr const char* kVisitLogName = "QUENTAR.LOG";

// The twelve configuration lines, as text (the screens and files show them
// as the sysop wrote them), with the numbers the door computes with parsed
// once beside them (ReadNumber; set the pair with the Set functions below).
struct Config {
  std::string bbsName;            // 1
  std::string line2;              // 2, read and not used
  std::string dropfilePath;       // 3
  std::string ansiBulletinPath;   // 4
  std::string plainBulletinPath;  // 5
  std::string playsPerDay;        // 6
  std::string portSetting;        // 7
  std::string portIrq;            // 8
  std::string useFossil;          // 9
  std::string hardwareFlow;       // 10
  std::string line11;             // 11, read and not used
  float purgeDays = 0;            // 12, as a number
  double playsPerDayLimit = 0;    // 6, as a number
};

// How a DOOR32.SYS hands the caller over (its line 1).
enum class CommType {
  kNone,     // not a DOOR32.SYS
  kLocal,    // 0
  kSerial,   // 1
  kTelnet,   // 2
  kUnknown,  // anything else: refused at set-up
};

// The caller's values, as text, with the time left and the two flags parsed
// once beside them (set each pair with the Set functions below).
struct SessionInfo {
  std::string callerName;
  std::string secondsLeft;
  double secondsLeftValue = 0;  // secondsLeft as a number
  std::string ansiFlag;
  bool ansi = true;  // ansiFlag is anything but exactly "0"
  std::string localFlag;
  bool local = false;  // localFlag is exactly "1"
  std::string connectionText;
  // A DOOR32.SYS only: the caller's line is the inherited descriptor
  // commHandle (line 2), a socket or a serial line (line 1). kNone for
  // every other dropfile: configuration lines 7 to 10 choose the line.
  CommType commType = CommType::kNone;
  int commHandle = -1;
  // commHandle is the caller's connection: a stream socket, connected or
  // just hung up (LookAtHandOver, session/serial/setup.h).
  bool handleIsConnection = false;
  // When it is not: what commHandle is instead, in the sysop's words
  // ("descriptor 9 is a pipe, not a socket").
  std::string handleWhyNot;
  // The board's software as DOOR32.SYS line 4 names it ("Synchronet 3.19"):
  // it tells a board's own relay from the caller's connection.
  std::string boardSoftware;
  // The node the dropfile names (DOOR.SYS line 4, DOOR32.SYS line 11, the
  // digit of DORINFOn.DEF), without blanks; empty when it names none. Only
  // the visit log shows it.
  std::string node;
};

inline void SetPlaysPerDay(Config& config, std::string text) {
  config.playsPerDayLimit = ReadNumber(text);
  config.playsPerDay = std::move(text);
}

inline void SetSecondsLeft(SessionInfo& session, std::string text) {
  session.secondsLeftValue = ReadNumber(text);
  session.secondsLeft = std::move(text);
}

// The readers write "1" or "0", but CHAIN.TXT and DORINFOn.DEF pass the
// board's own text on: only an exact "0" turns ANSI off (a blank, "00" or
// " 0" leaves it on), and only an exact "1" makes a visit local.
inline void SetAnsiFlag(SessionInfo& session, std::string text) {
  session.ansi = text != "0";
  session.ansiFlag = std::move(text);
}

inline void SetLocalFlag(SessionInfo& session, std::string text) {
  session.local = text == "1";
  session.localFlag = std::move(text);
}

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

// The visit's clock (session/visit_clock.h): the readings taken at start-up
// that the session clock counts from, and what the status line shows of it.
struct VisitClock {
  double sessionStart = 0;     // seconds since midnight at start-up; moved
                               // back by 86400 at each midnight
  double wallAtStart = 0;      // seconds since midnight at start-up, fixed
  double monotonicStart = 0;   // monotonic reading taken at start-up
  float shownMinutes = 0;      // minutes last drawn on the status line
  double statusHelpUntil = 0;  // F1's key help is on the status line until
                               // this monotonic time (0: not shown)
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

// The visit's own games, which the visit log counts and the save adds to
// the player's record.
struct VisitTally {
  int gamesDealt = 0;              // in this visit
  int gamesWon = 0;                // in this visit
  bool dailyPlaysChecked = false;  // set by CheckDailyPlays: from then on
                                   // playsToday counts today's deals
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
