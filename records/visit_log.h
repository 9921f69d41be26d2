// The visit log, QUENTAR.LOG (kVisitLogName) beside the user file: one line per
// visit, so that a sysop can see who plays and why each visit ended, also on
// boards that give the door the caller's terminal as its standard error (where
// a refusal would reach only the caller).
//
// A line, ended LF (a Linux text file, unlike the door's other files):
//   MM-DD-YYYY HH:MM:SS [node] "name" (connection) M.M min, N dealt, N won: end
// where node is "node " and the node the dropfile names, else the
// configuration's file name ("node1.cfg"), and end is "goodbye", "goodbye,
// out of plays", "hang-up" (the carrier lost, a hang-up signal),
// "hang-up by the sysop (Alt-H)", "time used up", "inactivity", "refused: "
// and the refusal's message, or "error " and the code with what failed,
// then "; " and how the caller's line was found when the dropfile alone did
// not say (door.visit.notices.lineNote).
// Before the caller is known (a refusal of the configuration or the
// dropfile) the name and connection are "caller not known yet" instead.
// The name and the connection are shown with the bytes a terminal acts on
// as '?'. A set-up problem found at start-up (records/set_up.h) gets a line
// of its own: MM-DD-YYYY HH:MM:SS [node] set-up: the problem and its fix.
// Each line is appended in one write, so nodes never mix their lines; once
// the log reaches kVisitLogLimit bytes it becomes QUENTAR.LOG.1 (replacing
// the one before) and a new log begins (a log that is a link is rotated
// beside the file it leads to). A log that cannot be written changes
// nothing about the visit. The log never goes into another of the door's
// files (a link made after the start-up check): the file system checks the
// file it opened. A full log that cannot be rotated (QUENTAR.LOG.1 a
// directory, say) stops: once, its last line says
//   MM-DD-YYYY HH:MM:SS [node] the visit log stops here: <what failed>
// and the console and standard error say why and what to do; later visits
// add nothing until the way is clear, and then the log rotates again.
#pragma once

#include <cstddef>
#include <string>

#include "session/door.h"

namespace quentar {

inline constexpr const char* kOldVisitLogName = "QUENTAR.LOG.1";
inline constexpr size_t kVisitLogLimit = size_t{1024} * 1024;

// The line for a visit that ended as `end` says.
std::string VisitLogLine(const Door& door, const VisitEnd& end);
// Appends it to the log.
void LogVisit(Door& door, const VisitEnd& end);
// The line of a set-up problem (its line ends become " / "), and its append.
std::string SetUpLogLine(const Door& door, const std::string& problem);
void LogSetUpProblem(Door& door, const std::string& problem);

}  // namespace quentar
