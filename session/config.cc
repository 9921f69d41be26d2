#include "session/config.h"

#include <utility>

#include "session/errors.h"
#include "text/numbers.h"
#include "session/terminal.h"

namespace quentar {

namespace {

// The tail with leading blanks skipped, up to its first carriage return.
std::string_view TrimmedTail(std::string_view tail) {
  size_t start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  tail.remove_prefix(start);
  return tail.substr(0, tail.find('\r'));
}

}  // namespace

std::string ConfigPathFromTail(std::string_view tail) {
  std::string_view t = TrimmedTail(tail);
  return std::string(t.substr(0, t.find(' ')));
}

namespace {

// A switch ("/L", "/U") in the words after the configuration path.
bool SwitchInTail(std::string_view tail, std::string_view upperSwitch) {
  // On Linux the path may well hold "/l" ("/usr/local/..."), so only the
  // words after it are searched.
  std::string_view t = TrimmedTail(tail);
  size_t afterPath = t.find(' ');
  if (afterPath == std::string_view::npos) return false;
  return UpperAscii(t.substr(afterPath)).find(upperSwitch) != std::string::npos;
}

}  // namespace

bool LocalSwitchInTail(std::string_view tail) {
  return SwitchInTail(tail, "/L");
}

bool Utf8SwitchInTail(std::string_view tail) {
  return SwitchInTail(tail, "/U");
}

bool RelaySwitchInTail(std::string_view tail) {
  return SwitchInTail(tail, "/R");
}

void ParseConfig(const std::vector<std::string>& lines, Config& config) {
  auto line = [&](size_t n) -> std::string {
    return n <= lines.size() ? lines[n - 1] : std::string();
  };
  config.bbsName = line(1);
  config.line2 = line(2);
  config.dropfilePath = line(3);
  config.ansiBulletinPath = line(4);
  config.plainBulletinPath = line(5);
  SetPlaysPerDay(config, line(6));
  config.portSetting = line(7);
  config.portIrq = line(8);
  SetUseFossil(config, line(9));
  SetHardwareFlow(config, line(10));
  config.line11 = line(11);
  config.purgeDays = ToSingle(ReadNumber(line(12)));
}

Status ReadConfigLines(FileSystem& files, const std::string& path,
                       std::vector<std::string>& lines) {
  lines.clear();
  if (Status read = files.ReadLines(path, kConfigLines, lines); !read.ok()) {
    return read;
  }
  if (lines.size() >= kConfigLines) return Status();
  return StepFailed(kErrPastEnd, "reading " + path + ": " +
                                     std::to_string(lines.size()) +
                                     " lines, 12 needed");
}

void ReadConfig(Door& door) {
  std::string path = ConfigPathFromTail(door.visit.start.commandTail);
  if (path.empty()) {
    ShowRefusal(door, "You must specify a configuration file!\r\n",
                "Run quentar --help to see how a board starts the door.\r\n");
    EndVisitWith(EndCause::kRefused);
  }
  std::vector<std::string> lines;
  // Read at once: a file that is not there at the first try is refused,
  // as its read's failure tells.
  bool firstTry = true, missing = false;
  Guard(FileWorkOf(door), Handler::kConfig, [&]() -> Status {
    Status read = ReadConfigLines(*door.io.files, path, lines);
    const bool first = std::exchange(firstTry, false);
    if (!read.ok() && read.code() != kErrPastEnd && first &&
        NothingToRead(*door.io.files, path, read)) {
      missing = true;
      return Status();
    }
    return read;
  });
  if (missing) {
    ShowRefusal(door, "Your configuration file does not exist!\r\n",
                "QUENTAR looked for it at " + LookedFor(*door.io.probes, path) +
                    kLineEnd);
    EndVisitWith(EndCause::kRefused);
  }
  ParseConfig(lines, door.config);
  // One slip in the configuration must not turn a file of the door into a
  // bulletin at the end of every visit (the user file, with every player).
  std::string clash =
      BulletinOverADoorFile(*door.io.files, door.config, path, kLineEnd);
  if (!clash.empty()) {
    ShowNotice(door, clash);
    EndVisitWith(EndCause::kRefused);
  }
}

std::string LookedFor(Probes& probes, const std::string& path) {
  if (path.empty()) return "an empty path";
  const PathFacts facts = probes.LookAt(path);
  std::string why = facts.reason;
  if (facts.kind == PathFacts::Kind::kDirectory)
    why = "a directory, not a file";
  if (why.empty()) why = "not there";
  return facts.path + ": " + why;
}

std::string BulletinOverADoorFile(FileSystem& fileSystem, const Config& config,
                                  const std::string& configPath,
                                  std::string_view lineEnd) {
  // The files that are written: each of them, first the bulletins, must
  // name a file of its own.
  struct DoorFile {
    const char* what;
    std::string path;
    const char* fix;  // for a file the door writes; null for the others
    FileIdentity id;
  };
  DoorFile files[] = {
      {"ANSI bulletin (line 4)",
       config.ansiBulletinPath,
       "Give each bulletin a file of its own.",
       {}},
      {"plain bulletin (line 5)",
       config.plainBulletinPath,
       "Give each bulletin a file of its own.",
       {}},
      {"visit log", kVisitLogName, "Give the visit log a file of its own.", {}},
      {"user file", kUserFileName, nullptr, {}},
      {"error log", kErrorLogName, nullptr, {}},
      {"configuration file", configPath, nullptr, {}},
      {"dropfile", config.dropfilePath, nullptr, {}},
      {"instructions", kInstructionsName, nullptr, {}},
  };
  // Each path asked of the disk once a look; the pairs compared in memory.
  auto clash = [&]() -> std::string {
    for (DoorFile& file : files) {
      if (!file.path.empty()) file.id = fileSystem.Identify(file.path);
    }
    for (const DoorFile& written : files) {
      if (written.fix == nullptr || written.path.empty()) continue;
      for (const DoorFile& other : files) {
        if (&other == &written || other.path.empty() ||
            !SameIdentity(written.id, other.id)) {
          continue;
        }
        return std::string("The ") + written.what + " " + written.path +
               " is the " + other.what + " " + other.path + "!" +
               std::string(lineEnd) + written.fix + std::string(lineEnd);
      }
    }
    return "";
  };
  // The paths are looked at one after the other: another node replacing
  // both bulletins in between can give the new one the number the old
  // other had just freed, two files that look like one for a moment. A
  // clash that is real is there at a second look as well.
  if (clash().empty()) return "";
  return clash();
}

}  // namespace quentar
