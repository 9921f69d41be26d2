/*
 * Turns the file a bulletin board leaves for a door into the caller's facts in a SessionInfo.
 * ReadDropfile picks a reader from the path alone, reads the file under Guard and hands the
 * contents to ParsePcboardSys for the fixed record or to ParseDropfileLines for the text formats.
 * The two parsers refuse nothing and take missing input as empty or NUL, so the length must be
 * settled in the guarded step before they run. A failure Guard gives up on leaves as a thrown
 * VisitEnd, before the session is touched. A missing or unsupported file is only reported, and the
 * refusal functions put that outcome into words.
 */
#include "session/dropfile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "session/config.h"
#include "session/errors.h"
#include "text/numbers.h"
#include "text/trim.h"

namespace quentar {

namespace {

// The names that choose a reader, in the order they are tried. SFDOORS.DAT
// is the name the boards actually write for the SFDOOR.DAT format.
struct KindName {
  // Matched against an upper-cased path, so a name added here must be in upper case.
  const char* name;
  DropfileKind kind;
};
// CALLINFO.BBS must stand before INFO.BBS: the search anywhere in the path takes the first entry
// it finds, and "MYCALLINFO.BBS" holds both names.
constexpr KindName kKindNames[] = {
    {"CHAIN.TXT", DropfileKind::kChainTxt},
    {"DOOR.SYS", DropfileKind::kDoorSys},
    {"DORINFO", DropfileKind::kDorinfo},
    {"CALLINFO.BBS", DropfileKind::kCallinfoBbs},
    {"INFO.BBS", DropfileKind::kInfoBbs},
    {"SFDOOR.DAT", DropfileKind::kSfdoorDat},
    {"SFDOORS.DAT", DropfileKind::kSfdoorDat},
    {"PCBOARD.SYS", DropfileKind::kPcboardSys},
    {"DOOR32.SYS", DropfileKind::kDoor32Sys},
};

// Formats of other boards (binary ones among them) whose names hold one of
// the names above: EXITINFO.BBS holds INFO.BBS.
constexpr const char* kOtherFormats[] = {"EXITINFO.BBS"};

// Fixed fields are padded with blanks by some boards and NULs by others.
std::string WithoutTrailingPadding(std::string_view text) {
  // The length 2 is given because a view made from the literal alone would end at the NUL, and
  // only blanks would be cut.
  return std::string(WithoutTrailing(text, std::string_view(" \0", 2)));
}

// The flags are set from text, since some formats hand their line over as written; a comparison's
// result is put into the same form.
std::string Flag(bool on) { return on ? "1" : "0"; }

// A node number as the log shows it: the line without its blanks.
std::string Trimmed(std::string_view text) {
  // A line of blanks alone must return here: substr with npos as its start would throw.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  return std::string(WithoutTrailing(text.substr(first), " \t"));
}

// The node of a DORINFOn.DEF: the digit after DORINFO in the file's name.
std::string DorinfoNode(std::string_view path) {
  // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole path is searched.
  const std::string upper = UpperAscii(path.substr(path.rfind('/') + 1));
  const size_t at = upper.find("DORINFO");
  // 7 is the length of "DORINFO". "DORINFO2.DEF" gives "2"; "DORINFOX.DEF", or a file whose reader
  // came from a directory's name, gives an empty node.
  if (at == std::string::npos || at + 7 >= upper.size()) return "";
  const char digit = upper[at + 7];
  return digit >= '0' && digit <= '9' ? std::string(1, digit) : "";
}

}  // namespace

DropfileKind DropfileKindFor(std::string_view path) {
  const std::string upper = UpperAscii(path);
  // The parts of the path, the file's own name last ('\\' as well as '/':
  // a configuration may be written with DOS paths).
  std::vector<std::string_view> parts;
  // The parts are views into `upper`, which must stay unchanged while they are in use.
  std::string_view rest = upper;
  for (;;) {
    const size_t cut = rest.find_first_of("/\\");
    // At the last part `cut` is npos and substr takes all that is left. At least one part is
    // stored even for an empty path, so parts.back() below has something to name.
    parts.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  // Only the beginning of a part is compared, which lets the one entry "DORINFO" cover
  // DORINFO1.DEF and its like.
  auto kindOpening = [](std::string_view part) {
    for (const KindName& k : kKindNames) {
      if (part.substr(0, std::string_view(k.name).size()) == k.name) {
        return k.kind;
      }
    }
    return DropfileKind::kNone;
  };
  // The file's own name first; another board's format whose name holds
  // one of ours is not read as ours, wherever it lies.
  const DropfileKind named = kindOpening(parts.back());
  if (named != DropfileKind::kNone) return named;
  for (const char* other : kOtherFormats) {
    if (parts.back().find(other) != std::string_view::npos) {
      return DropfileKind::kNone;
    }
  }
  // Then the directories, from the nearest up.
  for (auto part = parts.rbegin() + 1; part != parts.rend(); ++part) {
    // For "/bbs/door.sys/node1/drop.txt" the file name and "node1" choose nothing, then "door.sys"
    // chooses kDoorSys.
    const DropfileKind kind = kindOpening(*part);
    if (kind != DropfileKind::kNone) return kind;
  }
  for (const KindName& k : kKindNames) {
    if (upper.find(k.name) != std::string::npos) return k.kind;
  }
  return DropfileKind::kNone;
}

size_t DropfileLinesNeeded(DropfileKind kind) {
  switch (kind) {
    case DropfileKind::kChainTxt: return 20;
    case DropfileKind::kDoorSys: return 20;
    case DropfileKind::kDorinfo: return 12;
    case DropfileKind::kCallinfoBbs: return 22;
    case DropfileKind::kInfoBbs: return 8;
    case DropfileKind::kSfdoorDat: return 10;
    case DropfileKind::kDoor32Sys: return 11;
    case DropfileKind::kPcboardSys:
    case DropfileKind::kNone: return 0;
  }
  return 0;
}

size_t DropfileLinesRead(DropfileKind kind) {
  // Boards put CALLINFO.BBS's local marker on line 22 or on line 28.
  return kind == DropfileKind::kCallinfoBbs ? 28 : DropfileLinesNeeded(kind);
}

// The result is text because SetSecondsLeft also takes seconds exactly as a board wrote them.
std::string MinutesToSeconds(std::string_view minutes) {
  float seconds = ToSingle(ReadNumber(minutes)) * 60.0f;
  return NumberText(seconds);
}

void ParseDropfileLines(DropfileKind kind,
                        const std::vector<std::string>& lines,
                        SessionInfo& info) {
  // Lines count from 1, as in the formats' descriptions. n must not be 0: it would pass the test
  // and index before the first line.
  auto line = [&](size_t n) -> std::string {
    return n <= lines.size() ? lines[n - 1] : std::string();
  };
  switch (kind) {
    case DropfileKind::kChainTxt:
      info.callerName = line(2);
      SetSecondsLeft(info, line(16));
      SetAnsiFlag(info, line(14));
      // Anything but exactly "1" makes the visit local, an empty line included.
      SetLocalFlag(info, Flag(line(15) != "1"));
      info.connectionText = line(20);
      break;
    case DropfileKind::kDoorSys:
      info.callerName = line(10);
      SetSecondsLeft(info, line(18));
      SetAnsiFlag(info, Flag(line(20) == "GR"));
      SetLocalFlag(info, Flag(line(1) == "COM0:"));
      info.connectionText = line(2);
      // Only this format and DOOR32.SYS set the node from a line; DORINFO's is set by ReadDropfile
      // from the file's name, and the other formats leave info.node as it was.
      info.node = Trimmed(line(4));
      break;
    case DropfileKind::kDorinfo: {
      // Boards may pad the first name: "RED  " and "FOX" become "RED FOX".
      info.callerName = std::string(WithoutTrailing(line(7))) + " " + line(8);
      SetSecondsLeft(info, MinutesToSeconds(line(12)));
      SetAnsiFlag(info, line(10));
      SetLocalFlag(info, Flag(line(4) == "COM0"));
      std::string speed = line(5);
      // "38400 BAUD,N,8,1" gives "38400"; without a blank, find gives npos and the whole line is
      // kept.
      info.connectionText = speed.substr(0, speed.find(' '));
      break;
    }
    case DropfileKind::kCallinfoBbs:
      info.callerName = line(1);
      SetSecondsLeft(info, MinutesToSeconds(line(5)));
      SetAnsiFlag(info, Flag(line(6) != "MONO"));
      SetLocalFlag(info, Flag(line(22) == "LOCAL" || line(28) == "LOCAL"));
      info.connectionText = line(2);
      break;
    case DropfileKind::kInfoBbs:
      info.callerName = line(1);
      SetSecondsLeft(info, MinutesToSeconds(line(7)));
      SetAnsiFlag(info, Flag(line(8) == "TRUE"));
      SetLocalFlag(info, Flag(line(5) == "TRUE"));
      info.connectionText = line(2);
      break;
    case DropfileKind::kSfdoorDat:
      info.callerName = line(2);
      SetSecondsLeft(info, MinutesToSeconds(line(7)));
      SetAnsiFlag(info, Flag(line(10) == "TRUE"));
      SetLocalFlag(info, Flag(line(6) == "0"));
      info.connectionText = line(5);
      break;
    case DropfileKind::kDoor32Sys: {
      // Bulletins are public and boards show handles: the handle is the
      // player, the real name only when there is no handle.
      std::string handle = line(7);
      // The trimmed form serves the test only; a handle that is used keeps its trailing blanks.
      info.callerName = WithoutTrailing(handle).empty() ? line(6) : handle;
      SetSecondsLeft(info, MinutesToSeconds(line(9)));
      const double emulation = ReadNumber(line(10));
      SetAnsiFlag(info,
                  Flag(emulation == 1 || emulation == 2 || emulation == 4));
      // A type such as 3 becomes kUnknown, which the local flag below treats as a remote caller.
      const double comm = ReadNumber(line(1));
      info.commType = comm == 0   ? CommType::kLocal
                      : comm == 1 ? CommType::kSerial
                      : comm == 2 ? CommType::kTelnet
                                  : CommType::kUnknown;
      // The clamp comes before the cast so that the value fits an int: -5 becomes -1, and a number
      // above INT_MAX becomes INT_MAX. long{INT_MAX} is spelled out because std::clamp needs its
      // arguments to be of one type.
      info.commHandle = static_cast<int>(
          std::clamp(RoundWhole(ReadNumber(line(2))), -1L, long{INT_MAX}));
      SetLocalFlag(info, Flag(info.commType == CommType::kLocal));
      info.connectionText = line(3);
      info.boardSoftware = line(4);
      info.node = Trimmed(line(11));
      break;
    }
    case DropfileKind::kPcboardSys:
    case DropfileKind::kNone: break;
  }
}

void ParsePcboardSys(std::string_view bytes, SessionInfo& info) {
  // Cut or padded to exactly 127 bytes, so that the fixed positions below exist whatever length
  // was passed in.
  std::string record(bytes.substr(0, kPcboardSysBytes));
  record.resize(kPcboardSysBytes, '\0');
  // Positions count from 1.
  auto at = [&](size_t position) { return record[position - 1]; };
  auto field = [&](size_t first, size_t last) {
    // Both ends are included: field(85, 109) is the 25 bytes from index 84.
    return std::string_view(record).substr(first - 1, last - first + 1);
  };
  SetAnsiFlag(info, Flag(at(12) == 'Y'));
  info.connectionText = WithoutTrailingPadding(field(19, 23));
  info.callerName = WithoutTrailingPadding(field(85, 109));
  // Each byte goes through unsigned char first, since a plain char of 0x80 or more may be negative
  // and its sign bits would spoil the other byte. 0x2D, 0x00 is 45 minutes, or 2700 seconds; 0xFF,
  // 0xFF is -1.
  auto minutes = static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<unsigned char>(at(110))) |
      static_cast<uint16_t>(static_cast<unsigned char>(at(111)) << 8));
  SetSecondsLeft(info, NumberText(minutes * 60.0));
  SetLocalFlag(info, Flag(at(126) == '0'));
}

DropfileOutcome ReadDropfile(FileWork work, const std::string& path,
                             SessionInfo& session) {
  DropfileKind kind = DropfileKindFor(path);
  if (kind == DropfileKind::kNone) {
    // The file is not opened here; its presence only decides which refusal the sysop gets.
    return work.files.Exists(path) ? DropfileOutcome::kUnsupported
                                   : DropfileOutcome::kMissing;
  }
  // Read at once: a file that is not there at the first try is missing, as
  // its read's failure tells.
  bool firstTry = true, missing = false;
  // Only the first try can report a missing file: one that disappears after a sharing conflict is
  // an error instead. A read past the end is left out because the file was there.
  auto notThere = [&](const Status& read) {
    const bool first = std::exchange(firstTry, false);
    missing = !read.ok() && read.code() != kErrPastEnd && first &&
              NothingToRead(work.files, path, read);
    return missing;
  };
  if (kind == DropfileKind::kPcboardSys) {
    std::string bytes;
    Guard(work, Handler::kDropfile, [&] {
      Status read = work.files.ReadBytes(path, kPcboardSysBytes, bytes);
      // Success ends Guard's loop without a throw; `missing` carries the real outcome past it.
      if (notThere(read)) return Status();
      // Only a short read is reworded, to tell the sysop both sizes; success and other failures go
      // to Guard as they are.
      if (read.code() != kErrPastEnd) return read;
      return StepFailed(
          kErrPastEnd, "reading " + path + ": " + std::to_string(bytes.size()) +
                           " bytes, " + std::to_string(kPcboardSysBytes) +
                           " needed");
    });
    if (missing) return DropfileOutcome::kMissing;
    ParsePcboardSys(bytes, session);
    return DropfileOutcome::kRead;
  }
  std::vector<std::string> lines;
  Guard(work, Handler::kDropfile, [&]() -> Status {
    Status read = work.files.ReadLines(path, DropfileLinesRead(kind), lines);
    if (notThere(read)) return Status();
    if (!read.ok()) return read;
    // ReadLines may succeed with fewer lines than asked for, so the count is checked here, against
    // the lines needed and not the lines asked for.
    if (lines.size() >= DropfileLinesNeeded(kind)) return Status();
    return StepFailed(
        kErrPastEnd, "reading " + path + ": " + std::to_string(lines.size()) +
                         " lines, " +
                         std::to_string(DropfileLinesNeeded(kind)) + " needed");
  });
  if (missing) return DropfileOutcome::kMissing;
  ParseDropfileLines(kind, lines, session);
  // The parser sees only the lines, and this format's node is in the name.
  if (kind == DropfileKind::kDorinfo) session.node = DorinfoNode(path);
  return DropfileOutcome::kRead;
}

std::string DropfileRefusal(DropfileOutcome outcome) {
  switch (outcome) {
    case DropfileOutcome::kMissing: return "Your BBS dropfile is missing\r\n";
    case DropfileOutcome::kUnsupported:
      return "Your BBS dropfile type is not supported by this game.\r\n"
             "QUENTAR accepts CHAIN.TXT, DOOR.SYS, DORINFOx.DEF, "
             "CALLINFO.BBS,\r\n"
             "INFO.BBS, SFDOOR.DAT, and PCBOARD.SYS.\r\n";
    case DropfileOutcome::kRead: break;
  }
  return "";
}

std::string DropfileRefusalDetail(Probes& probes, const std::string& path,
                                  DropfileOutcome outcome) {
  switch (outcome) {
    case DropfileOutcome::kMissing:
      return "QUENTAR looked for the dropfile (configuration line 3) at " +
             LookedFor(probes, path) + kLineEnd;
    case DropfileOutcome::kUnsupported:
      // Added because the list in DropfileRefusal does not name DOOR32.SYS.
      return std::string("QUENTAR reads DOOR32.SYS too.") + kLineEnd +
             "Configuration line 3 names " + path + "." + kLineEnd;
    case DropfileOutcome::kRead: break;
  }
  return "";
}

}  // namespace quentar
