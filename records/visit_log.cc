#include "records/visit_log.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "session/config.h"
#include "session/visit_clock.h"
#include "text/printable.h"

namespace quentar {
namespace {

// A notice as one line: its line ends become " / ".
std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, so "a\r\nb\r\n" becomes "a / b"; the test below adds no
      // separator at the start or after the final line end.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!out.empty() && i + 1 < text.size()) out += " / ";
      continue;
    }
    out += c;
  }
  // Done last, when the line ends have already become separators.
  return PrintableText(out);
}

std::string HowItEnded(const VisitEnd& end, const Door& door) {
  switch (end.cause) {
    case EndCause::kDeclined: return "goodbye";
    case EndCause::kOutOfPlays: return "goodbye, out of plays";
    case EndCause::kCallerGone:
      return door.visit.ends.sysopHungUp ? "hang-up by the sysop (Alt-H)"
                                         : "hang-up";
    case EndCause::kTimeUp: return "time used up";
    case EndCause::kInactivity: return "inactivity";
    // The refusal's text comes from the visit's last notice, not from `end`, so that notice must
    // still be in place when the line is built.
    case EndCause::kRefused:
      return "refused: " + OneLine(door.visit.notices.lastNotice);
    case EndCause::kError:
      return "error " + std::to_string(end.code) +
             (end.failure.empty() ? "" : ", " + OneLine(end.failure));
  }
  return "";
}

// The date, the time and the node that begin every line.
std::string LineStart(const Door& door) {
  std::string node = door.session.node;
  if (!node.empty()) {
    node = "node " + node;
  } else {
    node = ConfigPathFromTail(door.visit.start.commandTail);
    node = node.substr(node.rfind('/') + 1);
    if (node.empty()) node = "no configuration";
  }
  return LogStamp(*door.io.clock) + " [" + PrintableText(node) + "] ";
}

// Written by StopLine and searched for by LogHasStopped. If the wording changes, logs that stopped
// under the old text are no longer recognised.
constexpr const char* kStopMark = "the visit log stops here: ";

std::string StopLine(const Door& door, const std::string& why) {
  return LineStart(door) + kStopMark + PrintableText(why) + "\n";
}

// True when the log already ends with the line that says it stopped.
bool LogHasStopped(FileSystem& files) {
  // Just the last line counts, so entries added after a stop line clear the stopped state. A log
  // that cannot be read counts as not stopped.
  std::vector<std::string> lines;
  return files.ReadLines(kVisitLogName, 0, lines).ok() && !lines.empty() &&
         lines.back().find(kStopMark) != std::string::npos;
}

// Appends one line, never through a link into another of the door's
// files. A full log that cannot become QUENTAR.LOG.1 says so as its last
// line, and the sysop is told, once.
void Append(Door& door, const std::string& line) {
  FileSystem& files = *door.io.files;
  const std::vector<std::string> keepOut = {
      kUserFileName,
      kErrorLogName,
      kInstructionsName,
      ConfigPathFromTail(door.visit.start.commandTail),
      door.config.dropfilePath,
      door.config.ansiBulletinPath,
      door.config.plainBulletinPath};
  const Status appended = files.AppendFile(kVisitLogName, line, kVisitLogLimit,
                                           kOldVisitLogName, keepOut);
  // Other failures are dropped silently, leaving the visit unaffected. The log is read back only
  // after this one error, so a normal append does not pay for it.
  if (appended.code() != kErrNotReady || LogHasStopped(files)) return;
  const std::string& why = appended.message();
  // The stop line is the log's last word when it can still be written; the
  // sysop's notice below says the same either way.
  files.AppendFile(kVisitLogName, StopLine(door, why), 0, "", keepOut)
      .IgnoreError();
  door.io.console->WriteNoticeEverywhere(
      std::string(kLineEnd) + "The visit log " + kVisitLogName +
      " has stopped: it is full and cannot become " + kOldVisitLogName + " (" +
      why + "). Make " + kOldVisitLogName +
      " a file the door may replace, or remove it, and the log goes on." +
      kLineEnd);
}

}  // namespace

std::string VisitLogLine(const Door& door, const VisitEnd& end) {
  char minutes[32];
  // Tenths of a minute are rounded down: 119 seconds is 19.83 tenths, cut to 19 and shown as 1.9,
  // where formatting alone would print 2.0.
  std::snprintf(
      minutes, sizeof minutes, "%.1f",
      std::floor(SecondsUsed(*door.io.clock, door.visit.clock) / 6.0) / 10.0);
  const SessionInfo& session = door.session;
  // The placeholder needs both fields empty; if one is known, both are shown, the other as an
  // empty text.
  const std::string who =
      session.callerName.empty() && session.connectionText.empty()
          ? std::string("caller not known yet")
          : "\"" + PrintableText(session.callerName) + "\" (" +
                PrintableText(session.connectionText) + ")";
  return LineStart(door) + who + " " + minutes + " min, " +
         std::to_string(door.visit.tally.gamesDealt) + " dealt, " +
         std::to_string(door.visit.tally.gamesWon) +
         " won: " + HowItEnded(end, door) +
         (door.visit.notices.lineNote.empty()
              ? ""
              : "; " + door.visit.notices.lineNote) +
         "\n";
}

void LogVisit(Door& door, const VisitEnd& end) {
  Append(door, VisitLogLine(door, end));
}

std::string SetUpLogLine(const Door& door, const std::string& problem) {
  // The closing newline is added after OneLine, which would otherwise remove it.
  return LineStart(door) + "set-up: " + OneLine(problem) + "\n";
}

void LogSetUpProblem(Door& door, const std::string& problem) {
  Append(door, SetUpLogLine(door, problem));
}

}  // namespace quentar
