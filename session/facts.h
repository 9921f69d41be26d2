// The facts a visit starts from, which the screens' drawing (render/) and
// the file work (records/) read without the rest of the visit: the
// configuration, the caller's session as the dropfile gave it, the visit's
// tally of games, and the door's version, line end and file names. Each
// text is kept as read, with what the door computes from it parsed once
// beside it (set each pair with the Set functions). The Door
// (session/door.h) holds them with the rest of the visit.
#pragma once

#include <string>
#include <utility>

#include "text/numbers.h"

namespace quentar {

inline constexpr const char* kVersion = "1.2";
inline constexpr const char* kLineEnd = "\r\n";
inline constexpr const char* kUserFileName = "QUENTAR.USR";
inline constexpr const char* kErrorLogName = "QUENTAR.ERR";
inline constexpr const char* kInstructionsName = "PLAYER.DOC";
inline constexpr const char* kVisitLogName = "QUENTAR.LOG";

// The twelve configuration lines, as text (the screens and files show them
// as the sysop wrote them), with the numbers and switches the door computes
// with parsed once beside them (set each pair with the Set functions
// below).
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
  bool boardDriver = false;       // 9 is "Y" or "y": the board's driver
  std::string hardwareFlow;       // 10
  bool rtsCts = false;            // 10 is "Y" or "y": RTS/CTS flow control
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

// Lines 9 and 10 switch on with exactly one letter, "Y" or "y": "Yes", a
// blank after the Y or an empty line leaves them off.
inline void SetUseFossil(Config& config, std::string text) {
  config.boardDriver = text == "Y" || text == "y";
  config.useFossil = std::move(text);
}

inline void SetHardwareFlow(Config& config, std::string text) {
  config.rtsCts = text == "Y" || text == "y";
  config.hardwareFlow = std::move(text);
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

// The visit's own games, which the visit log counts and the save adds to
// the player's record.
struct VisitTally {
  int gamesDealt = 0;              // in this visit
  int gamesWon = 0;                // in this visit
  bool dailyPlaysChecked = false;  // set by CheckDailyPlays: from then on
                                   // playsToday counts today's deals
};

}  // namespace quentar
