/*
 * Checks a node's configuration and the files, directories and serial device that a visit depends
 * on, and reports each finding as a SetUpItem: fine, or wrong with a fix. CheckSetUp does the full
 * check from the configuration file and returns early if that file cannot be read, since the later
 * checks work from its lines. CheckWhatAVisitNeeds is the shorter check for a visit whose check-in
 * is done. Within one run the directory looks go through a shared LookCache. SetUpLine turns an
 * item into the text shown to the sysop.
 */
#include "records/set_up.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "records/bulletins.h"
#include "records/user_record.h"
#include "session/config.h"
#include "session/dropfile.h"
#include "session/errors.h"
#include "session/serial/port.h"
#include "session/serial/setup.h"
#include "text/numbers.h"
#include "text/printable.h"
#include "text/table.h"

namespace quentar {
namespace {

using Kind = PathFacts::Kind;

SetUpItem Ok(std::string text) { return SetUpItem{true, std::move(text), ""}; }

// `fix` may be empty; SetUpLine then shows the text alone.
SetUpItem Wrong(std::string text, std::string fix) {
  return SetUpItem{false, std::move(text), std::move(fix)};
}

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/", so the result is never empty for
// a path that begins with a single slash.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Plural(long n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The fix for a path the door's user may not read or write.
std::string AccessFix(Probes& probes, const PathFacts& facts, bool reading) {
  // The Denial is filled in by hand from what the look found, because no open has failed here that
  // could supply one.
  Denial denial;
  // The reason is compared as text, so it must match the system's wording exactly; any other
  // reason is treated as a matter of permissions.
  denial.kind = facts.reason == "Read-only file system"
                    ? Denial::Kind::kReadOnly
                    : Denial::Kind::kPermission;
  denial.path = facts.path;
  denial.reading = reading;
  std::string advice = DenialAdvice(probes, denial);
  // SetUpLine puts its own "Fix: " before the fix, so the advice is cut after that mark (5
  // characters). Advice without the mark is used whole.
  const size_t fix = advice.find("Fix: ");
  return fix == std::string::npos ? advice : advice.substr(fix + 5);
}

std::string Owned(const PathFacts& facts) {
  return facts.owner.empty() ? "" : " (owned by " + facts.owner + ")";
}

// A cache of what one check has looked at, by path, for that check's
// life: a path looked at again in the same check (the door's directory,
// which is often the bulletins' and the dropfile's too) is taken as it was
// a moment before. The looks only report; nothing is opened or written on
// their word.
class LookCache {
 public:
  explicit LookCache(Probes& probes) : probes_(probes) {}
  // The reference stays valid while further paths are added, because a std::map does not move its
  // elements, but it ends with the cache. Paths are compared as written: "." and "./" are two
  // entries.
  const PathFacts& At(const std::string& path) {
    auto seen = seen_.find(path);
    if (seen == seen_.end())
      seen = seen_.emplace(path, probes_.LookAt(path)).first;
    return seen->second;
  }

 private:
  Probes& probes_;
  std::map<std::string, PathFacts> seen_;
};

// The current directory counts as the door's directory; the door's files are looked up by bare
// name relative to it.
SetUpItem DoorDirectory(Probes& probes, LookCache& looks) {
  const PathFacts& dir = looks.At(".");
  if (dir.writable) {
    return Ok("the door's directory " + dir.path + " can be written");
  }
  return Wrong("the door's directory " + dir.path + Owned(dir) +
                   " cannot be written: " + dir.reason,
               AccessFix(probes, dir, false));
}

// A file of the door's in its directory that it reads (and writes, unless
// `readOnly`); `missing` is what its absence means, or empty when it must
// be there.
SetUpItem DoorFile(Probes& probes, const char* name, bool readOnly,
                   const std::string& missing, const std::string& fixMissing) {
  // Looks at the file directly and not through a LookCache, so it sees the state of this moment.
  const PathFacts f = probes.LookAt(name);
  const std::string named = std::string(name) + " " + f.path;
  switch (f.kind) {
    case Kind::kMissing:
      // An empty fixMissing makes absence acceptable, and `missing` only says what follows from
      // it. With a fix given, absence is reported as wrong.
      if (fixMissing.empty()) return Ok(named + ": " + missing);
      return Wrong(named + " is not there (" + f.reason + "): " + missing,
                   fixMissing);
    case Kind::kDirectory:
    case Kind::kOther:
      return Wrong(named + " is not a regular file",
                   "put the file itself there, not a directory, a device or "
                   "a pipe");
    case Kind::kFile: break;
  }
  if (!f.readable || (!readOnly && !f.writable)) {
    // Reading is named first: a file that is neither readable nor writable is reported as
    // unreadable. One that is readable but not writable gets here only when `readOnly` is false,
    // and is reported as not writable.
    return Wrong(named + Owned(f) + " cannot be " +
                     (f.readable ? "written" : "read") + ": " + f.reason,
                 AccessFix(probes, f, f.readable ? false : true));
  }
  return Ok(named + " can be " + (readOnly ? "read" : "read and written"));
}

SetUpItem UserFileAccess(Probes& probes, LookCache& looks) {
  const PathFacts& dir = looks.At(".");
  // Only a missing file in an unwritable directory is wrong here. An existing file is judged by
  // its own access in DoorFile, and a missing one in a writable directory passes there because the
  // fix is empty.
  if (!dir.writable && probes.LookAt(kUserFileName).kind == Kind::kMissing) {
    return Wrong(std::string(kUserFileName) + " " +
                     probes.LookAt(kUserFileName).path +
                     " is not there, and cannot be made: the door's directory "
                     "cannot be written (" +
                     dir.reason + "), so every visit ends with error 70",
                 AccessFix(probes, dir, false));
  }
  return DoorFile(probes, kUserFileName, false,
                  "not there yet, the first visit makes it", "");
}

SetUpItem Instructions(Probes& probes) {
  // Unlike the user file, this one is given a fix for its absence, so a missing file is an error.
  // Read access is enough.
  return DoorFile(probes, kInstructionsName, true,
                  "a caller who presses I ends the visit with error 53",
                  "copy PLAYER.DOC into the door's directory (a package "
                  "install has it in /usr/share/games/quentar/)");
}

// `path` refers to a string of the Config, which must outlive this object. `which` is more than a
// label: CheckSetUp also uses it to match the text of a clash to its bulletin.
struct Bulletin {
  const char* which;
  const std::string& path;
  const char* line;
};

// The directory a bulletin is written in: there, and writable.
SetUpItem BulletinDirectory(Probes& probes, LookCache& looks,
                            const Bulletin& b) {
  const std::string name =
      std::string("the ") + b.which + " (line " + b.line + ") " + b.path;
  // `name` ends in a blank when the path is empty, which is why "is empty" follows without one.
  // Callers skip BulletinTarget for an empty path.
  if (b.path.empty()) {
    return Wrong(name + "is empty", std::string("give line ") + b.line +
                                        " the path of the bulletin to write");
  }
  // The directory comes from the cache, as both bulletins and the dropfile often share it. A
  // bulletin "out/top.ans" has "out" looked at, a bare "top.ans" the door's directory.
  const PathFacts& dir = looks.At(ParentOf(b.path));
  if (dir.kind != Kind::kDirectory) {
    std::string why =
        dir.kind == Kind::kMissing ? dir.reason : "not a directory";
    return Wrong(
        name + ": its directory " + dir.path + " is not there (" + why +
            "): every visit would end with error 76",
        "create the directory, or correct line " + std::string(b.line));
  }
  if (!dir.writable) {
    return Wrong(name + ": its directory " + dir.path + Owned(dir) +
                     " cannot be written: " + dir.reason,
                 AccessFix(probes, dir, false));
  }
  return Ok(name + ": its directory can be written");
}

// The bulletin's own path: a file or nothing yet, never a directory or a
// device. `files` given, a file must also be a bulletin or empty (a visit
// would refuse to replace it); a visit's own looks leave that to the
// replace, which reads the file's beginning anyway.
SetUpItem BulletinTarget(FileSystem* files, Probes& probes, const Bulletin& b) {
  const PathFacts f = probes.LookAt(b.path);
  const std::string name = std::string("the ") + b.which + " " + f.path;
  if (f.kind == Kind::kDirectory || f.kind == Kind::kOther) {
    return Wrong(
        name + " is a " + (f.kind == Kind::kDirectory ? "directory" : "device"),
        std::string("give line ") + b.line + " a file of its own");
  }
  // A missing file is no fault, since the visit writes it; whether that is possible is for
  // BulletinDirectory to say.
  if (f.kind != Kind::kFile) return Ok(name + " is not there yet");
  if (files == nullptr) return Ok(name + " is a file");
  // An empty result means the file may be replaced; otherwise it is the start of the foreign
  // content, quoted so the sysop can recognise the file.
  const std::string begins = NoBulletinBeginning(*files, b.path);
  if (!begins.empty()) {
    return Wrong(
        name + " is a file that is no bulletin (it begins \"" + begins +
            "\"): a visit would refuse to replace it, and end with "
            "error 54",
        NoBulletinFix(std::string(b.which) + " (line " + b.line + ")"));
  }
  return Ok(name + " is a bulletin, or empty");
}

// The user file read in one pass under the shared lock, as a check-in
// reads it.
SetUpItem UserFileRecords(FileWork work) {
  // An Ok with empty text means there is nothing to report; CheckSetUp leaves such an item out of
  // its list.
  const PathFacts f = work.probes.LookAt(kUserFileName);
  // Only a file the door may open as a visit does (read and write): the
  // access item has said what is wrong with any other.
  if (f.kind != Kind::kFile || !f.readable || !f.writable) return Ok("");
  long players = 0, purged = 0;
  std::string damage;
  try {
    Guard(work, Handler::kCheckIn, [&]() -> Status {
      // Guard may run this body again when it retries, for example after a sharing conflict.
      // Without the reset, records counted before the failure would be counted twice.
      players = purged = 0;
      damage.clear();
      UserFilePass pass;
      if (Status s = OpenUserFile(work.files, LockMode::kShared, pass);
          !s.ok()) {
        return s;
      }
      UserFileDamage found;
      Status s = ScanWholeRecords(
          pass,
          [&](int64_t, std::string_view bytes) {
            // The conditional picks the counter itself, so each record raises exactly one of the
            // two.
            ++(bytes[kPurgedOffset] == 'Y' ? purged : players);
          },
          found);
      if (found.kind == UserFileDamage::Kind::kPartRecord) {
        damage = "its " + Plural(static_cast<long>(found.length), "byte") +
                 " are not whole 75-byte records";
      } else if (found.kind == UserFileDamage::Kind::kBadDate) {
        damage = "record " + std::to_string(found.record) +
                 " holds no valid MM-DD-YYYY date";
      }
      return s;
    });
  } catch (const VisitEnd& end) {
    // Guard's VisitEnd is turned into an item here, so the remaining checks still run. With
    // end.denied set the fix stays empty, and SetUpLine then adds no fix part.
    return Wrong("QUENTAR.USR " + f.path + " cannot be read: " + end.failure,
                 end.denied ? ""
                            : "run the check again when no other "
                              "program holds the file");
  }
  if (!damage.empty()) {
    return Wrong("QUENTAR.USR " + f.path + " is damaged: " + damage,
                 "restore it from a backup; every visit ends with an error "
                 "until then");
  }
  // Purged slots are mentioned only when there are some: "2 players and 1 purged slot", or just "2
  // players".
  return Ok("QUENTAR.USR holds " + Plural(players, "player") +
            (purged > 0 ? " and " + Plural(purged, "purged slot") : ""));
}

// There is no default case, so a compiler that warns about switches can point out a kind added
// later. Dropfile deals with kNone before it asks for a name.
const char* ReaderName(DropfileKind kind) {
  switch (kind) {
    case DropfileKind::kChainTxt: return "CHAIN.TXT";
    case DropfileKind::kDoorSys: return "DOOR.SYS";
    case DropfileKind::kDorinfo: return "DORINFOx.DEF";
    case DropfileKind::kCallinfoBbs: return "CALLINFO.BBS";
    case DropfileKind::kInfoBbs: return "INFO.BBS";
    case DropfileKind::kSfdoorDat: return "SFDOOR.DAT";
    case DropfileKind::kPcboardSys: return "PCBOARD.SYS";
    case DropfileKind::kDoor32Sys: return "DOOR32.SYS";
    case DropfileKind::kNone: break;
  }
  return "none";
}

// Goes from the path to the content: the type by the path, then the directory, then the file, and
// last a trial read. `session` is local, so nothing read here is kept.
SetUpItem Dropfile(FileWork work, const Config& config, LookCache& looks) {
  const std::string& path = config.dropfilePath;
  FileSystem& files = work.files;
  const DropfileKind kind = DropfileKindFor(path);
  const std::string name = "the dropfile (line 3) " + path;
  if (kind == DropfileKind::kNone) {
    return Wrong(name + " is of no type the door reads",
                 "let the board write DOOR32.SYS, DOOR.SYS, CHAIN.TXT, "
                 "DORINFOx.DEF, CALLINFO.BBS, INFO.BBS, SFDOOR.DAT or "
                 "PCBOARD.SYS and name it in line 3");
  }
  const PathFacts& dir = looks.At(ParentOf(path));
  if (dir.kind != Kind::kDirectory) {
    return Wrong(name + ": its directory " + dir.path + " is not there",
                 "make line 3 the path where the board writes this node's "
                 "dropfile");
  }
  // Absence is normal outside a visit and must not count as wrong; the item names the format so
  // the sysop can still check the type.
  if (!files.Exists(path)) {
    return Ok(name +
              " is not there now: the board writes it for each visit "
              "(read as " +
              ReaderName(kind) + ")");
  }
  SessionInfo session;
  try {
    // A failed read shows in two ways, an outcome other than kRead or a VisitEnd, and both become
    // an item instead of ending the check.
    if (ReadDropfile(work, path, session) != DropfileOutcome::kRead) {
      return Wrong(name + " cannot be read", "point line 3 at a plain file");
    }
  } catch (const VisitEnd& end) {
    return Wrong(
        name + " cannot be read as " + ReaderName(kind) + ": " + end.failure,
        "check the board's dropfile type setting");
  }
  char minutes[32];
  // "%.0f" alone would round up: 3599 seconds are 59.98 minutes and would show as 60. With floor
  // they show as 59.
  std::snprintf(minutes, sizeof minutes, "%.0f",
                std::floor(session.secondsLeftValue / 60));
  return Ok(name + " is read as " + ReaderName(kind) + ": \"" +
            session.callerName + "\", " + minutes + " minutes left");
}

// Text that begins with a number, as ReadNumber reads one.
bool BeginsWithNumber(std::string_view text) {
  // Blanks, one sign and one point may come before the first digit: "-.5x" passes, while "+ 5"
  // fails because a blank follows the sign. Each step checks the bounds again, as the text may end
  // there.
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  if (i < text.size() && text[i] == '.') ++i;
  return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

// Text that is a number and nothing else: blanks around it, a sign, digits
// and at most one decimal point.
bool IsNumberAlone(std::string_view text) {
  // "5 games" fails at the inner blank, "1.2.3" at the second point, and "." or "-" for lack of a
  // digit; " 12 " and "5." pass.
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::string_view t = text.substr(first, last - first + 1);
  if (t[0] == '+' || t[0] == '-') t.remove_prefix(1);
  bool digit = false, point = false;
  for (char c : t) {
    if (c == '.' && !point) {
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else {
      return false;
    }
  }
  return digit;
}

// The number as the door reads it, without the blank NumberText puts in
// place of a sign.
std::string ReadAs(const std::string& text) {
  std::string n = NumberText(ReadNumber(text));
  if (!n.empty() && n[0] == ' ') n.erase(0, 1);
  return n;
}

// There are three outcomes: "abc" is wrong and counts as 0, "5 games" is wrong and is quoted with
// the value read from it, and "5" is fine. BeginsWithNumber has to come first, since ReadAs is
// only meaningful for text with a number at its start.
SetUpItem NumberLine(const std::string& text, const char* line,
                     const char* meaning) {
  const std::string name =
      std::string("line ") + line + " (" + meaning + ") \"" + text + "\"";
  const std::string fix = std::string("write the number alone on line ") + line;
  if (!BeginsWithNumber(text)) {
    return Wrong(name + " is not a number: it counts as 0", fix);
  }
  if (!IsNumberAlone(text)) {
    return Wrong(name + " is read as " + ReadAs(text) +
                     ", the rest of the line left out",
                 fix);
  }
  return Ok(name + " is a number");
}

// Line 6 is shown to callers as written ("out of plays for today(5)!"), and
// a limit of 0 or less lets nobody play.
SetUpItem PlaysADay(const std::string& text) {
  SetUpItem item = NumberLine(text, "6", "plays a day");
  if (!item.ok) {
    // Recognises NumberLine's second outcome by its wording, so a change to " is read as " there
    // must be made here too.
    if (item.text.find(" is read as ") != std::string::npos) {
      item.text += "; callers read \"" + text + "\" as the day's limit";
    }
    return item;
  }
  // Only a line that is a number alone gets this far; NumberLine accepts "0" and "-1" as numbers,
  // so their range is tested here.
  if (ReadNumber(text) <= 0) {
    return Wrong("line 6 (plays a day) \"" + text + "\" is " + ReadAs(text) +
                     ": no caller may deal a game, ever",
                 "write on line 6 how many games a caller may deal a day, 1 "
                 "or more");
  }
  return item;
}

SetUpItem CallersLine(Probes& probes, const Config& config) {
  if (config.boardDriver) {
    if (FossilPortFor(config) == 0) {
      return Wrong("line 9 is Y but line 7 \"" + config.portSetting +
                       "\" does not begin with a number other than 0: every "
                       "visit ends with \"Fossil driver not present.\"",
                   "write 1 on line 7");
    }
    return Ok(
        "line 9 is Y: the caller is on the door's standard input and "
        "output");
  }
  std::string device = DevicePathFor(config);
  if (device.empty()) device = SerialDevicePath(UartPortFor(config), &probes);
  const std::string nine = "line 9 \"" + config.useFossil + "\" is not Y";
  if (device.empty()) {
    return Wrong(nine + " and line 7 \"" + config.portSetting +
                     "\" names no serial device",
                 "set line 9 to Y for a board's stdio door, or name the "
                 "device on line 7");
  }
  if (const Status probed = probes.ProbeDevice(device); !probed.ok()) {
    return Wrong(nine + ": the serial device " + device +
                     " cannot be opened: " + probed.message(),
                 "set line 9 to exactly Y for a stdio door, or check the "
                 "device and the board's user's access to it (on Debian the "
                 "dialout group)");
  }
  return Ok(nine + ": the serial device " + device + " opens");
}

SetUpItem LogFile(Probes& probes, LookCache& looks, const char* name) {
  const PathFacts f = probes.LookAt(name);
  if (f.kind == Kind::kMissing) {
    // A missing log is fine only if it can be created, which depends on the directory. An existing
    // one needs no writable directory.
    const PathFacts& dir = looks.At(".");
    if (!dir.writable) {
      return Wrong(std::string(name) + " " + f.path +
                       " cannot be made: the door's directory cannot be "
                       "written (" +
                       dir.reason + ")",
                   AccessFix(probes, dir, false));
    }
    return Ok(std::string(name) +
              " is made in the door's directory when "
              "needed");
  }
  // A log must be readable and writable. The two empty texts are for absence, which the branch
  // above has handled.
  return DoorFile(probes, name, false, "", "");
}

}  // namespace

// Reads no file contents and takes no lock on the user file. The configuration must be parsed
// already, since the bulletin paths come from it.
std::vector<SetUpItem> CheckWhatAVisitNeeds(Probes& probes,
                                            const Config& config) {
  LookCache looks(probes);
  // The user file is not looked at: the check-in before has opened it for
  // reading and writing, or ended the visit naming what is wrong.
  std::vector<SetUpItem> items = {DoorDirectory(probes, looks),
                                  Instructions(probes)};
  const Bulletin bulletins[] = {
      {"ANSI bulletin", config.ansiBulletinPath, "4"},
      {"plain bulletin", config.plainBulletinPath, "5"}};
  for (const Bulletin& b : bulletins) {
    items.push_back(BulletinDirectory(probes, looks, b));
    // A path the end of the visit could not write a bulletin to.
    if (!b.path.empty()) {
      // The null file system makes BulletinTarget judge by the kind of path alone. Its item is
      // kept only when wrong, as the directory's item already stands for the bulletin.
      SetUpItem target = BulletinTarget(nullptr, probes, b);
      if (!target.ok) items.push_back(std::move(target));
    }
  }
  return items;
}

// `config` is filled in only once the file has been read whole; the early returns leave it as the
// caller passed it and give a single item.
std::vector<SetUpItem> CheckSetUp(FileWork work, const std::string& configPath,
                                  Config& config) {
  FileSystem& files = work.files;
  Probes& probes = work.probes;
  if (!files.Exists(configPath)) {
    return {Wrong("the configuration file " + LookedFor(probes, configPath),
                  "give the path of the node's configuration file")};
  }
  std::vector<std::string> lines;
  const Status read = ReadConfigLines(files, configPath, lines);
  // A file that is too short is told apart from an unreadable one because `lines` then holds what
  // there was, and its count goes into the message.
  if (read.code() == kErrPastEnd) {
    return {Wrong("the configuration file " + configPath + " has " +
                      Plural(static_cast<long>(lines.size()), "line") +
                      "; it needs 12 (empty lines count)",
                  "add the missing lines")};
  }
  if (!read.ok()) {
    return {Wrong("the configuration file cannot be read: " + read.message(),
                  "point at a plain file the board's user can read")};
  }
  ParseConfig(lines, config);
  LookCache looks(probes);
  // A braced list is evaluated from left to right, so the items keep this order and the first look
  // at "." serves the later checks.
  std::vector<SetUpItem> items = {DoorDirectory(probes, looks),
                                  UserFileAccess(probes, looks)};
  SetUpItem records = UserFileRecords(work);
  if (!records.text.empty()) items.push_back(records);
  items.push_back(Instructions(probes));
  items.push_back(Dropfile(work, config, looks));
  // A path that leads to another of the door's files, as the visit refuses
  // it: its first line, without the "!" of the caller's screen.
  std::string clash = BulletinOverADoorFile(files, config, configPath, "\n");
  // Without a line break, find gives npos and substr keeps the whole text. An empty text stays
  // empty, which means no clash, and the test for it guards back().
  clash = clash.substr(0, clash.find('\n'));
  if (!clash.empty() && clash.back() == '!') clash.pop_back();
  const Bulletin bulletins[] = {
      {"ANSI bulletin", config.ansiBulletinPath, "4"},
      {"plain bulletin", config.plainBulletinPath, "5"}};
  for (const Bulletin& b : bulletins) {
    // One bulletin's findings are gathered apart first, because whether its "ok" items are shown
    // depends on all of them.
    std::vector<SetUpItem> about = {BulletinDirectory(probes, looks, b)};
    if (!b.path.empty()) about.push_back(BulletinTarget(&files, probes, b));
    // rfind at position 0 tests how the text begins, for example "The ANSI bulletin ". Clearing a
    // matched clash keeps it from being reported again for the visit log below.
    if (!clash.empty() &&
        clash.rfind(std::string("The ") + b.which + " ", 0) == 0) {
      about.push_back(Wrong(clash, "give each bulletin a file of its own"));
      clash.clear();
    }
    // No "ok" for a bulletin that is wrong in another way: only what is
    // wrong with it.
    const bool anyWrong = std::any_of(about.begin(), about.end(),
                                      [](const SetUpItem& i) { return !i.ok; });
    // If the directory is fine but the target is a device, only the target's item is added; if
    // both are fine, both are.
    for (SetUpItem& item : about) {
      if (!anyWrong || !item.ok) items.push_back(std::move(item));
    }
  }
  // A clash that neither bulletin claimed is left over here and is put down to the visit log.
  if (!clash.empty()) {
    items.push_back(Wrong(clash, "give the visit log a file of its own"));
  }
  items.push_back(PlaysADay(config.playsPerDay));
  // The raw line is checked, not the parsed number, so that text after the number shows up. Index
  // 11 exists because a file with fewer than 12 lines has returned above.
  items.push_back(NumberLine(lines[11], "12", "days before a purge"));
  items.push_back(CallersLine(probes, config));
  items.push_back(LogFile(probes, looks, kErrorLogName));
  items.push_back(LogFile(probes, looks, kVisitLogName));
  return items;
}

std::string CheckLines(const std::vector<std::vector<std::string>>& rows) {
  const std::vector<TableColumn> columns = {{"", false, 5}, {"", false, 0}};
  return TableText(columns, rows, "  ");
}

std::string SetUpLine(const SetUpItem& item) {
  // Paths and lines come from the configuration: shown harmless on the
  // sysop's terminal.
  if (item.ok || item.fix.empty()) return PrintableText(item.text);
  // Avoids doubled punctuation: a text ending in "!" is followed by " Fix: ", one ending in a
  // letter by ". Fix: ". An empty text counts as ended, which also keeps back() off an empty
  // string.
  const char last = item.text.empty() ? '.' : item.text.back();
  const bool ended = last == '.' || last == '!' || last == '?';
  // PrintableText is applied to the joined line, because the fix can carry a path from the
  // configuration just as the text can.
  return PrintableText(item.text + (ended ? " Fix: " : ". Fix: ") + item.fix);
}

}  // namespace quentar
