#include "admin/players.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/bulletins.h"
#include "records/user_record.h"
#include "session/config.h"
#include "session/door.h"
#include "session/errors.h"
#include "session/sysop_command.h"
#include "text/cp437.h"
#include "text/printable.h"
#include "text/table.h"
#include "text/trim.h"

namespace quentar {
namespace {

constexpr int kExitDone = 0;

const char* const kLocked =
    "QUENTAR.USR is locked by another program; try again.\n";
const char* const kNothingChanged = "Nothing was changed.\n";

enum class Kind { kList, kRemove, kNewSeason };

struct Command {
  Kind kind = Kind::kList;
  std::string configPath;
  std::string name;  // --remove: as typed, UTF-8
  bool all = false;
  bool yes = false;
};

bool ParseArguments(int argc, const char* const* argv, Command& command) {
  if (argc < 3) return false;
  const std::string_view verb = argv[1];
  command.configPath = argv[2];
  const std::vector<std::string_view> rest(argv + 3, argv + argc);
  // An optional switch as the only word after the configuration.
  auto optional = [&](std::string_view name, bool& set) {
    set = rest.size() == 1 && rest[0] == name;
    return rest.empty() || set;
  };
  if (verb == "--players") {
    command.kind = Kind::kList;
    return optional("--all", command.all);
  }
  if (verb == "--new-season") {
    command.kind = Kind::kNewSeason;
    return optional("--yes", command.yes);
  }
  if (verb == "--remove" && rest.size() == 1) {
    command.kind = Kind::kRemove;
    command.name = rest[0];
    return true;
  }
  return false;
}

std::string Count(int64_t n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// CP437 text (from the user file, or a name converted from the command
// line) as a UTF-8 terminal shows it, without a byte it would act on.
std::string ForTerminal(std::string_view cp437) {
  std::string out;
  for (char c : PrintableText(cp437)) {
    out += Cp437Glyph(static_cast<unsigned char>(c));
  }
  return out;
}

// What the file system says failed, or what the code means.
std::string Failure(const Status& status) {
  const std::string& text = status.message();
  return text.empty() ? ErrorMeaning(status.code()) : text;
}

// What a command works with: the platform (a Ctrl-C arrives through its
// events), the file work its passes run as, and the configuration once
// read. No visit: nothing is shown on a console.
struct Board {
  Platform& io;
  FileWork work;
  Config config;
};

// The twelve lines as a visit reads them; but a missing or short file is
// the sysop's to mend, not an error to log.
void ReadConfiguration(Board& board, const std::string& path) {
  FileSystem& files = board.work.files;
  if (!files.Exists(path)) {
    RefuseCommand("The configuration file " + path + " does not exist.\n");
  }
  std::vector<std::string> lines;
  const Status read = ReadConfigLines(files, path, lines);
  if (read.code() == kErrPastEnd) {
    RefuseCommand("The configuration file " + path + " has " +
                  Count(static_cast<int64_t>(lines.size()), "line") +
                  "; it needs 12 (empty lines count).\n");
  }
  if (!read.ok()) {
    FailCommand("Reading the configuration file " + path +
                " failed: " + Failure(read) + "\n");
  }
  ParseConfig(lines, board.config);
}

// A change ends with both bulletins written: a bulletin line that would
// overwrite one of the door's own files is refused as a visit refuses it,
// and an empty one before the user file is touched rather than after.
void CheckBulletinPaths(Board& board, const std::string& configPath) {
  const Config& config = board.config;
  const struct {
    const char* which;
    const std::string& path;
  } bulletins[] = {{"ANSI bulletin (line 4)", config.ansiBulletinPath},
                   {"plain bulletin (line 5)", config.plainBulletinPath}};
  for (const auto& bulletin : bulletins) {
    if (bulletin.path.empty()) {
      RefuseCommand(std::string("The ") + bulletin.which +
                    " is empty: the configuration gives it no path.\n");
    }
  }
  std::string clash =
      BulletinOverADoorFile(board.work.files, board.config, configPath, "\n");
  if (!clash.empty()) RefuseCommand(clash);
}

// The user file as one pass read it, checked as the check-in checks it.
struct UserFileImage {
  std::vector<std::string> records;  // 75 bytes each, in file order
  std::string damage;                // what is wrong; empty when whole
};

Status ReadImage(UserFilePass& pass, UserFileImage& image) {
  image = UserFileImage{};
  UserFileDamage damage;
  Status s = ScanWholeRecords(
      pass,
      [&](int64_t, std::string_view bytes) {
        image.records.emplace_back(bytes);
      },
      damage);
  const auto size = static_cast<int64_t>(kRecordSize);
  switch (damage.kind) {
    case UserFileDamage::Kind::kNone: break;
    case UserFileDamage::Kind::kPartRecord:
      image.damage = "QUENTAR.USR is damaged: its " +
                     Count(damage.length, "byte") +
                     " are not whole 75-byte records (" +
                     Count(damage.length / size, "record") + " and " +
                     Count(damage.length % size, "byte") + " more).\n";
      break;
    case UserFileDamage::Kind::kBadDate:
      image.damage = "QUENTAR.USR is damaged: record " +
                     std::to_string(damage.record) + " is dated \"" +
                     ForTerminal(damage.date) + "\", not MM-DD-YYYY.\n";
      break;
  }
  return s;
}

void RefuseDamage(const UserFileImage& image, bool change) {
  if (image.damage.empty()) return;
  RefuseCommand(image.damage + (change ? kNothingChanged : ""));
}

// One pass over the user file under the handler's retries: a lock that
// outlasts them refuses the command, any other failure ends it (status 2).
void RunPass(Board& board, Handler handler,
             const std::function<Status()>& step) {
  try {
    Guard(board.work, handler, step);
  } catch (const VisitEnd& end) {
    if (end.code == kErrPermission && !end.denied) {
      // The same code stands for a file the door may not open: say so when
      // the file system told more than the code.
      std::string why;
      if (!end.failure.empty() && end.failure != ErrorMeaning(end.code)) {
        why = "(" + end.failure + ")\n";
      }
      RefuseCommand(kLocked + why);
    }
    std::string failure = end.failure;
    for (size_t at; (at = failure.find('\r')) != std::string::npos;) {
      failure.erase(at, 1);
    }
    FailCommand("Unexpected error with QUENTAR.USR: " + failure + "\n");
  }
}

UserFileImage ReadShared(Board& board) {
  UserFileImage image;
  RunPass(board, Handler::kCheckIn, [&]() -> Status {
    UserFilePass pass;
    if (Status s = OpenUserFile(board.work.files, LockMode::kShared, pass);
        !s.ok()) {
      return s;
    }
    return ReadImage(pass, image);
  });
  return image;
}

// After a change, as at the end of a visit.
void RewriteBulletins(Board& board, std::string& out) {
  try {
    WriteBulletins(board.work, board.config);
  } catch (const VisitEnd& end) {
    FailCommand("The bulletins were not rewritten: " + end.failure + "\n");
  }
  out += "Bulletins rewritten: " + board.config.ansiBulletinPath + " and " +
         board.config.plainBulletinPath + "\n";
}

std::string PlayerTable(const std::vector<std::string>& records, bool all) {
  struct Entry {
    int64_t k;
    UserRecord record;
  };
  std::vector<Entry> players, purged;
  for (size_t i = 0; i < records.size(); ++i) {
    Entry entry{static_cast<int64_t>(i) + 1, DecodeRecord(records[i])};
    (entry.record.purged == 'Y' ? purged : players).push_back(entry);
  }
  // The bulletins' order (RankRecord): of equal scores the later record
  // ranks higher.
  std::sort(players.begin(), players.end(), [](const Entry& a, const Entry& b) {
    if (a.record.totalScore != b.record.totalScore) {
      return a.record.totalScore > b.record.totalScore;
    }
    return a.k > b.k;
  });
  std::vector<std::vector<std::string>> rows;
  auto add = [&](const std::string& rank, const Entry& e) {
    const UserRecord& r = e.record;
    rows.push_back({rank, ForTerminal(WithoutTrailing(r.name)),
                    std::to_string(r.totalScore), std::to_string(r.gamesPlayed),
                    std::to_string(r.gamesWon), std::to_string(r.playsToday),
                    ForTerminal(r.lastPlayed)});
    if (all) rows.back().push_back(std::to_string(e.k));
  };
  for (size_t i = 0; i < players.size(); ++i) {
    add(std::to_string(i + 1), players[i]);
  }
  if (all) {
    for (const Entry& e : purged) add("purged", e);
  }
  if (rows.empty()) return "No players yet.\n";

  std::vector<TableColumn> columns = {
      {"Rank", true}, {"Name", false}, {"Score", true},       {"Played", true},
      {"Won", true},  {"Today", true}, {"Last played", false}};
  if (all) columns.push_back({"Record", true});
  std::string summary = Count(static_cast<int64_t>(players.size()), "player");
  if (all) {
    summary += ", " + Count(static_cast<int64_t>(purged.size()), "purged slot");
  }
  return TableText(columns, rows) + summary + "\n";
}

int ListPlayers(Board& board, const Command& command, std::string& out) {
  UserFileImage image = ReadShared(board);
  RefuseDamage(image, false);
  out += PlayerTable(image.records, command.all);
  return kExitDone;
}

// True once the sysop's Ctrl-C, a dropped session or the system's
// SIGTERM has asked the command to stop.
bool Interrupted(const Board& board) {
  return board.io.events != nullptr && board.io.events->HangUpRequested();
}

[[noreturn]] void StopInterrupted() {
  RefuseCommand(std::string("Interrupted before the change was made. ") +
                kNothingChanged);
}

// One exclusive pass that changes the records `change` changes (it is
// given each record's number and bytes and says whether it changed them),
// all at once or not at all: the new file is written beside QUENTAR.USR and
// renamed over it under the lock (RecordFile::ReplaceAll), so that neither
// a signal nor a crash at any moment leaves some records changed and others
// not, and no node reads a changed record that is not on the disk. An
// interruption before the rename undoes it (the new file is removed, the
// old one stays); one after it lets the command finish. Nothing is written
// to a damaged file: the image says what is wrong. `changed` lists the
// records changed, in file order.
using RecordChange = std::function<bool(int64_t k, std::string& bytes)>;

UserFileImage ChangeRecords(Board& board, const RecordChange& change,
                            std::vector<int64_t>& changed) {
  UserFileImage image;
  RunPass(board, Handler::kSaving, [&]() -> Status {
    changed.clear();
    UserFilePass pass;
    if (Status s = OpenUserFile(board.work.files, LockMode::kExclusive, pass);
        !s.ok()) {
      return s;
    }
    if (Status s = ReadImage(pass, image); !s.ok()) return s;
    if (!image.damage.empty()) return Status();
    std::string all;
    all.reserve(image.records.size() * kRecordSize);
    for (size_t i = 0; i < image.records.size(); ++i) {
      const int64_t k = static_cast<int64_t>(i) + 1;
      if (change(k, image.records[i])) changed.push_back(k);
      all += image.records[i];
    }
    if (changed.empty()) return Status();
    if (Interrupted(board)) StopInterrupted();
    return pass.file->ReplaceAll(all);
  });
  return image;
}

int RemovePlayer(Board& board, const std::string& key, const std::string& typed,
                 std::string& out) {
  std::vector<int64_t> removed;
  UserFileImage image = ChangeRecords(
      board,
      [&](int64_t, std::string& bytes) {
        if (!RecordMatchesKey(bytes, key)) return false;
        bytes[kPurgedOffset] = 'Y';
        return true;
      },
      removed);
  RefuseDamage(image, true);
  if (removed.empty()) {
    RefuseCommand("No player named \"" + ForTerminal(typed) +
                  "\" is in QUENTAR.USR. " + kNothingChanged);
  }
  for (int64_t k : removed) {
    const std::string& bytes = image.records[static_cast<size_t>(k - 1)];
    out += "Removed player " + std::to_string(k) + ": " +
           ForTerminal(WithoutTrailing(bytes.substr(0, kNameSize))) + "\n";
  }
  RewriteBulletins(board, out);
  return kExitDone;
}

int64_t PlayersInUse(const UserFileImage& image) {
  return std::count_if(
      image.records.begin(), image.records.end(),
      [](const std::string& bytes) { return bytes[kPurgedOffset] != 'Y'; });
}

bool IsYes(std::string_view answer) {
  const size_t at = answer.find_first_not_of(" \t");
  return at != std::string_view::npos &&
         (answer[at] == 'y' || answer[at] == 'Y');
}

int StartNewSeason(Board& board, const Command& command,
                   CommandOutput& output) {
  if (!command.yes) {
    if (!output.ask) {
      RefuseCommand(
          "A new season sets every player's scores to 0: without a terminal "
          "to ask on, add --yes.\n" +
          std::string(kNothingChanged));
    }
    // The question is asked with the file closed: no lock is held while
    // the sysop thinks.
    const UserFileImage image = ReadShared(board);
    RefuseDamage(image, true);
    std::string answer;
    if (!output.ask(output,
                    "Start a new season for " +
                        Count(PlayersInUse(image), "player") + "? (y/N) ",
                    answer) ||
        !IsYes(answer)) {
      RefuseCommand(kNothingChanged);
    }
  }
  if (Interrupted(board)) StopInterrupted();
  std::vector<int64_t> reset;
  UserFileImage image = ChangeRecords(
      board,
      [](int64_t, std::string& bytes) {
        UserRecord r = DecodeRecord(bytes);
        r.totalScore = 0;
        r.gamesPlayed = 0;
        r.playsToday = 0;
        r.gamesWon = 0;
        const std::string zeros = EncodeRecord(r);
        if (zeros == bytes) return false;
        bytes = zeros;
        return true;
      },
      reset);
  RefuseDamage(image, true);
  output.out +=
      "New season: " + Count(PlayersInUse(image), "player") + " reset\n";
  RewriteBulletins(board, output.out);
  return kExitDone;
}

int Run(const Command& command, Platform& io, CommandOutput& output) {
  // --remove: the name as a visit would store it, CP437.
  const std::string typed = Utf8ToCp437(command.name);
  const std::string key = CallerKey(typed);
  if (command.kind == Kind::kRemove && key.empty()) {
    RefuseCommand("Give the name of the player to remove.\n");
  }
  Board board{io, FileWork{*io.clock, *io.files, *io.probes}, {}};
  ReadConfiguration(board, command.configPath);
  if (command.kind != Kind::kList) {
    CheckBulletinPaths(board, command.configPath);
  }
  // Never create an empty user file in a directory that is not the door's.
  if (!board.work.files.Exists(kUserFileName)) {
    RefuseCommand(
        "There is no QUENTAR.USR here: run the command in the door's "
        "directory.\n");
  }
  switch (command.kind) {
    case Kind::kList: return ListPlayers(board, command, output.out);
    case Kind::kRemove: return RemovePlayer(board, key, typed, output.out);
    case Kind::kNewSeason: return StartNewSeason(board, command, output);
  }
  return kExitError;
}

}  // namespace

bool IsPlayerCommand(const char* arg) {
  if (arg == nullptr) return false;
  const std::string_view a = arg;
  return a == "--players" || a == "--remove" || a == "--new-season";
}

std::string PlayerCommandUsage() {
  return "usage: quentar --players CONFIG [--all]\n"
         "       quentar --remove CONFIG NAME\n"
         "       quentar --new-season CONFIG [--yes]\n";
}

int RunPlayerCommand(int argc, const char* const* argv, Platform& io,
                     CommandOutput& output) {
  return RunSysopCommand(output, "Unexpected error: ", [&] {
    Command command;
    if (!ParseArguments(argc, argv, command)) {
      RefuseCommand(PlayerCommandUsage());
    }
    return Run(command, io, output);
  });
}

}  // namespace quentar
