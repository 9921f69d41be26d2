// The board's dropfile: who is calling, the time left, whether the visit is
// local, whether the caller has ANSI, and the connection text. Read once at
// start-up into door.session (five text fields) and never written. The text
// stays CP437 bytes as the board wrote it.
//
// The reader is chosen from the upper-case form of the configured path: a
// file name that begins with one of these names (in this order) chooses
// it; otherwise the nearest directory whose name begins with one does;
// otherwise the first name found anywhere in the path (MYDOOR.SYS is a
// DOOR.SYS), unless the file's name is another board's format that holds
// one of them (EXITINFO.BBS, binary, holds INFO.BBS), which is refused:
//   CHAIN.TXT     20 lines: name 2, seconds 16, ANSI 14 as written,
//                 local unless line 15 is "1", connection 20
//   DOOR.SYS      20 lines: name 10, seconds 18, ANSI when 20 is "GR",
//                 local when 1 is "COM0:", connection 2
//   DORINFO       12 lines (every DORINFOx.DEF): name 7 without trailing
//                 blanks + " " + 8, minutes 12, ANSI 10 as written, local
//                 when 4 is "COM0", connection 5 up to its first blank
//   CALLINFO.BBS  22 lines (up to 28 read): name 1, minutes 5, ANSI unless
//                 6 is "MONO", local when 22 or 28 is "LOCAL", connection 2
//   INFO.BBS      8 lines: name 1, minutes 7, ANSI when 8 is "TRUE", local
//                 when 5 is "TRUE", connection 2
//   SFDOOR.DAT    10 lines (also SFDOORS.DAT): name 2, minutes 7, ANSI when
//                 10 is "TRUE", local when 6 is "0", connection 5
//   DOOR32.SYS    11 lines, as the boards of today write it: comm type 1 (0
//                 local, 1 serial, 2 telnet), the comm or socket handle 2,
//                 connection 3, the handle (alias) 7, or the real name 6
//                 when 7 is empty or blank, minutes 9, ANSI for emulation
//                 (10) 1, 2 or 4 (not 0 ASCII, 3 RIP), local for comm type
//                 0; commType and commHandle are kept for the set-up
//   PCBOARD.SYS   the first 127 bytes, positions from 1: ANSI when 12 is
//                 "Y"; connection 19-23 and name 85-109 without trailing
//                 blanks or NULs; minutes 110-111 (16-bit signed, low byte
//                 first); local when 126 is "0"
// Line comparisons are exact, whole line, case-sensitive. Minutes become
// seconds as MinutesToSeconds writes them; seconds are kept as written.
// Values that merely look wrong are not errors (a time that does not read
// as a number is 0 seconds).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/door.h"
#include "session/errors.h"

namespace quentar {

enum class DropfileKind {
  kNone,
  kChainTxt,
  kDoorSys,
  kDorinfo,
  kCallinfoBbs,
  kInfoBbs,
  kSfdoorDat,
  kPcboardSys,
  kDoor32Sys
};

inline constexpr size_t kPcboardSysBytes = 127;

// The reader for a path, as above: the names in the order CHAIN.TXT,
// DOOR.SYS, DORINFO, CALLINFO.BBS, INFO.BBS, SFDOOR.DAT (which also covers
// SFDOORS.DAT), PCBOARD.SYS, and last DOOR32.SYS; the file's own name
// before its directories, the directories before a name found inside
// another. kNone when none is found, and for EXITINFO.BBS.
DropfileKind DropfileKindFor(std::string_view path);
// How many lines a line reader needs: a shorter file is error 62. 0 for
// PCBOARD.SYS and kNone.
size_t DropfileLinesNeeded(DropfileKind kind);
// How many lines a line reader reads when the file has them (28 for
// CALLINFO.BBS, else the lines needed).
size_t DropfileLinesRead(DropfileKind kind);
// Fills the five fields from the lines of a line reader (lines it would
// need but that are missing count as empty).
void ParseDropfileLines(DropfileKind kind,
                        const std::vector<std::string>& lines,
                        SessionInfo& info);
// Fills the five fields from the first 127 bytes of a PCBOARD.SYS (missing
// bytes count as NULs).
void ParsePcboardSys(std::string_view bytes, SessionInfo& info);
// Minutes as text to seconds as text: read as a number, times 60 in single
// precision, written by NumberText ("45" gives " 2700", "12.5" " 750",
// "none" " 0").
std::string MinutesToSeconds(std::string_view minutes);

// What reading the dropfile came to. The reader only reports; the visit
// decides what to show and where (a board may run the door on the caller's
// own terminal: visit/session.h).
enum class DropfileOutcome {
  kRead,         // the session is filled
  kMissing,      // no file at dropfilePath
  kUnsupported,  // no reader for its name
};

// Fills `session` from the dropfile at `path` (configuration line 3; a
// local visit asks for the name instead: the start-up order chooses). The
// path is opened as configured (the file system also finds it in another
// letter case). The file is read under the dropfile error handler: sharing
// conflicts are retried; a file shorter than its reader needs is error 62
// and, like any other error, ends the visit with QUENTAR.ERR (status 2).
// The set-up check reads it the same way, outside a visit.
[[nodiscard]] DropfileOutcome ReadDropfile(FileWork work,
                                           const std::string& path,
                                           SessionInfo& session);
// The refusal for the sysop, each line ended CR LF:
//   kMissing: "Your BBS dropfile is missing"
//   kUnsupported: "Your BBS dropfile type is not supported by this game.",
//     "QUENTAR accepts CHAIN.TXT, DOOR.SYS, DORINFOx.DEF, CALLINFO.BBS,"
//     and "INFO.BBS, SFDOOR.DAT, and PCBOARD.SYS."
std::string DropfileRefusal(DropfileOutcome outcome);
// What follows that refusal for the dropfile at `path`, each line ended CR
// LF: where it was looked for ("QUENTAR looked for the dropfile
// (configuration line 3) at " + LookedFor, session/config.h), or for
// kUnsupported "QUENTAR reads DOOR32.SYS too." and "Configuration line 3
// names " + the path + ".".
std::string DropfileRefusalDetail(Probes& probes, const std::string& path,
                                  DropfileOutcome outcome);

}  // namespace quentar
