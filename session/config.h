// The configuration file named on the command line: twelve text lines, read
// once at start-up into door.config and never written. Every setting the
// sysop can make lives there.
//
// The command line is `quentar CONFIGFILE [/L]`. The tail (the text after
// the program name) has its leading blanks skipped and ends at the first
// carriage return; its first word is the configuration path, used as typed
// (file names on Linux tell case apart, and a file of another letter case
// is found by the file system's fallback). "/L" or "/l" after the path
// makes the visit local, "/U" or "/u" a caller on a UTF-8 terminal.
//
// The file: one value per line (ends CR LF, LF or CR), each line taken
// whole as text, nothing trimmed; empty lines are values; lines after the
// twelfth are ignored.
//   1 bbsName            7 portSetting (COM number, hex base, or /dev path)
//   2 (not used)         8 portIrq
//   3 dropfilePath       9 useFossil: "Y" or "y" for the board's driver
//   4 ansiBulletinPath  10 hardwareFlow: "Y" or "y" for RTS/CTS
//   5 plainBulletinPath 11 (not used)
//   6 playsPerDay       12 purgeDays, read as a number (ReadNumber)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/door.h"

namespace quentar {

// The configuration path: the first word of the command tail (leading
// blanks skipped, ended at a carriage return or a blank). Empty when the
// tail is empty.
std::string ConfigPathFromTail(std::string_view tail);

// True when the upper-cased tail holds "/L" after the configuration path.
// The path itself is not searched: "/usr/local/quentar.cfg" alone is a
// remote visit. "/L" alone is the configuration path "/L".
bool LocalSwitchInTail(std::string_view tail);
// The same for "/U": the caller's terminal speaks UTF-8 (session/serial/
// port.h translates the caller's side).
bool Utf8SwitchInTail(std::string_view tail);
// The same for "/R": the DOOR32.SYS socket is the board's own relay, which
// speaks telnet with the caller itself (session/serial/setup.h).
bool RelaySwitchInTail(std::string_view tail);

// Lines of the configuration file.
inline constexpr size_t kConfigLines = 12;

// The one reader of the configuration file, for a visit and for the
// sysop's commands: the first twelve lines of the file at `path` into
// `lines` (more are not read), each taken whole. A file of fewer is
// kErrPastEnd, "reading " + path + ": N lines, 12 needed", with the lines
// it has in `lines`; any other failure is the read's own. It refuses
// nothing and shows nothing: each caller words its own message (a file
// that is not there among them).
[[nodiscard]] Status ReadConfigLines(FileSystem& files, const std::string& path,
                                     std::vector<std::string>& lines);

// Fills Config from the first twelve lines (more are ignored); purgeDays is
// line 12 read as a number. Missing lines count as empty (ReadConfig never
// passes fewer than twelve).
void ParseConfig(const std::vector<std::string>& lines, Config& config);

// Where a path was looked for and why nothing usable is there, for a
// refusal: the absolute path, ": " and the system's reason ("No such file
// or directory", "Permission denied"; "a directory, not a file"); "an
// empty path" for an empty one.
std::string LookedFor(Probes& probes, const std::string& path);

// Reads the file named by door.visit.start.commandTail into door.config, or
// ends the visit. Refusals (kRefused), on the local screen only (standard error
// without a console), status 1, no error log; each names what it looked
// for in a line after its own text, on standard error as well
// (ShowRefusal):
//   empty tail: "You must specify a configuration file!" CR LF, then "Run
//     quentar --help to see how a board starts the door." CR LF
//   no such file: "Your configuration file does not exist!" CR LF, then
//     "QUENTAR looked for it at " + LookedFor CR LF
//   a bulletin path (line 4 or 5) that leads to one of the door's own files
//   (the other bulletin, the user file, the error log, the visit log, the
//   configuration, the dropfile, PLAYER.DOC): "The ANSI bulletin (line 4) "
//   + the path + " is the user file QUENTAR.USR!" (or the file it is), CR
//   LF, and "Give each bulletin a file of its own." CR LF; a visit log that
//   leads to one of them (a link): "The visit log QUENTAR.LOG is the user
//   file QUENTAR.USR!" CR LF "Give the visit log a file of its own." CR LF;
//   no file is touched
// The file is read under the configuration error handler: a sharing
// conflict is retried; a file of fewer than twelve lines is error 62 and,
// like any other error, ends the visit with QUENTAR.ERR (status 2).
void ReadConfig(Door& door);

// The refusal of a bulletin path (line 4 or 5), or of the visit log, that
// leads to another of the door's own files (the bulletins, the visit log,
// the user file, the error log, the configuration at configPath, the
// dropfile, PLAYER.DOC), its two lines ended by `lineEnd`; empty when each
// has a file of its own (an empty path is no clash). Each path is asked of
// the file system once (FileSystem::Identify) and the pairs are compared in
// memory; a clash found is looked for again, all paths asked anew, and
// refused only when it is there once more (another node replacing the
// bulletins meanwhile can make two files look like one for a moment).
std::string BulletinOverADoorFile(FileSystem& files, const Config& config,
                                  const std::string& configPath,
                                  std::string_view lineEnd);

}  // namespace quentar
