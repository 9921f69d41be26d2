#include "league/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "league/board_table.h"
#include "league/bulletins.h"
#include "league/echo.h"
#include "league/packet.h"
#include "league/settings.h"
#include "league/signing.h"
#include "records/user_record.h"
#include "session/config.h"
#include "session/door.h"
#include "session/errors.h"
#include "session/sysop_command.h"
#include "session/visit_clock.h"
#include "text/numbers.h"
#include "text/printable.h"

namespace quentar {
namespace {

constexpr int kExitDone = 0;
constexpr size_t kMostStandingsBytes = size_t{16} * 1024 * 1024;
constexpr size_t kLogLimit = size_t{1024} * 1024;
// How long another run's lock, the user file's lock or the mailer's busy
// flag is waited for, and the pause between tries.
constexpr double kWaitSeconds = 10.0;
constexpr double kBusyPause = 0.2;
constexpr size_t kMostBadPackets = 20;

// The league's log and the mailer's flow files never grow into one of the
// door's own files through a link.
const std::vector<std::string> kDoorFiles = {kUserFileName, kErrorLogName,
                                             kInstructionsName, kVisitLogName};

// A run after a visit that is not needed now: why, for the log.
struct Skip {
  std::string why;
};

class League {
 public:
  // `afterVisit`: a run no one waits for, which never waits itself.
  League(Platform& io, int64_t now, std::string& out, bool afterVisit)
      : io_(io),
        files_(*io.files),
        now_(now),
        out_(out),
        afterVisit_(afterVisit) {}

  // `exportStanding`: the board's key is read too.
  void Prepare(const std::string& configPath, bool exportStanding);
  void Import();
  void Export();
  void WriteBulletins();
  // True when a node was skipped for a file error (not a busy mailer).
  bool NodeFailed() const { return nodeFailed_; }
  // Keeps this run's time in the lock file, for the after-visit runs'
  // interval, once the run has held the lock (done or not).
  void MarkRun();
  // Says why an after-visit run skipped, the first time since a run.
  void NoteSkip(const std::string& why);

 private:
  [[noreturn]] void Failed(const Status& status, const std::string& doing) {
    std::string what = status.message();
    if (what.empty()) what = ErrorMeaning(status.code());
    FailCommand(doing + " failed: " + what + "\n");
  }
  // Reports one line: to `out` and the league log.
  void Report(const std::string& line);
  // Runs step until it gives anything but 70 (a lock held elsewhere) or 55,
  // for at most kWaitSeconds; its last result.
  Status Retried(const std::function<Status()>& step, double pause);
  void ReadStandings();
  void WriteStandings();
  void ReadOwnPlayers();
  void ReadKey();
  void Lock();
  // Removes the oldest .bad files past kMostBadPackets: packets refused
  // from strangers never pile up without end.
  void KeepFewBad();
  bool QueueFor(const FtnAddress& node, const std::string& packet);

  Platform& io_;
  FileSystem& files_;
  int64_t now_;
  std::string& out_;
  Config config_;
  LeagueSettings settings_;
  Standings standings_;
  std::vector<LeaguePlayer> own_;
  std::string seed_;  // the board's key, for an export
  bool afterVisit_;
  bool nodeFailed_ = false;
  std::unique_ptr<RecordFile> lock_;
};

void League::Report(const std::string& line) {
  out_ += line + "\n";
  std::string entry = LogStamp(*io_.clock) + " " + line + "\n";
  // The log is a record, not the work: a log that cannot be written does
  // not undo what was done.
  files_
      .AppendFile(kLeagueLogFile, entry, kLogLimit,
                  std::string(kLeagueLogFile) + ".1", kDoorFiles)
      .IgnoreError();
}

Status League::Retried(const std::function<Status()>& step, double pause) {
  const double start = io_.clock->MonotonicSeconds();
  for (;;) {
    Status s = step();
    if (s.code() != kErrPermission && s.code() != kErrAlreadyOpen) return s;
    if (io_.clock->MonotonicSeconds() - start >= kWaitSeconds) return s;
    io_.clock->Sleep(pause);
  }
}

void League::Prepare(const std::string& configPath, bool exportStanding) {
  if (!files_.Exists(configPath)) {
    RefuseCommand("The configuration file " + configPath +
                  " does not exist.\n");
  }
  std::vector<std::string> lines;
  const Status read = ReadConfigLines(files_, configPath, lines);
  if (read.code() == kErrPastEnd) {
    RefuseCommand("The configuration file " + configPath + " has " +
                  std::to_string(lines.size()) +
                  " lines; it needs 12 (empty lines count).\n");
  }
  if (!read.ok()) Failed(read, "Reading the configuration file " + configPath);
  ParseConfig(lines, config_);

  if (!files_.Exists(kLeagueSettingsFile)) {
    RefuseCommand(
        std::string("No league is set up: there is no ") + kLeagueSettingsFile +
        " in the door's directory (README: \"A league across boards\").\n");
  }
  if (Status s = files_.ReadLines(kLeagueSettingsFile, 0, lines); !s.ok()) {
    Failed(s, std::string("Reading ") + kLeagueSettingsFile);
  }
  std::string why;
  if (!ParseLeagueSettings(lines, settings_, why)) {
    RefuseCommand(std::string(kLeagueSettingsFile) + ", " + why + ".\n");
  }

  // The bulletins replace whatever their paths name: never one of the
  // door's own files, nor each other.
  const std::string own[] = {kUserFileName,
                             kErrorLogName,
                             kVisitLogName,
                             kLeagueSettingsFile,
                             kStandingsFile,
                             kLeagueLockFile,
                             kLeagueLogFile,
                             kLeagueSkipNote,
                             kLeagueKeyFile,
                             "PLAYER.DOC",
                             configPath,
                             config_.ansiBulletinPath,
                             config_.plainBulletinPath};
  const std::pair<const char*, const std::string*> bulletins[] = {
      {"ansi_bulletin", &settings_.ansiBulletin},
      {"plain_bulletin", &settings_.plainBulletin}};
  for (const auto& [key, path] : bulletins) {
    for (const std::string& file : own) {
      if (!file.empty() && files_.SameFile(*path, file)) {
        RefuseCommand(std::string(kLeagueSettingsFile) + ": " + key + " " +
                      *path + " is the door's file " + file +
                      "; give each league bulletin a file of its own.\n");
      }
    }
  }
  if (files_.SameFile(settings_.ansiBulletin, settings_.plainBulletin)) {
    RefuseCommand(std::string(kLeagueSettingsFile) +
                  ": ansi_bulletin and plain_bulletin are the same file.\n");
  }

  if (exportStanding) ReadKey();

  Lock();
  ReadStandings();
  // This board's players before anything changes: a user file that cannot
  // be read refuses the run with nothing done.
  ReadOwnPlayers();
}

void League::Lock() {
  if (afterVisit_) {
    // Never waits: a run going now or a moment ago does this visit's work.
    const Status locked =
        files_.TryOpenRecords(kLeagueLockFile, LockMode::kExclusive, lock_);
    if (locked.code() == kErrPermission &&
        locked.message().find("held by another") != std::string::npos) {
      throw Skip{"another league run is going"};
    }
    if (!locked.ok()) Failed(locked, std::string("Locking ") + kLeagueLockFile);
    int64_t bytes = 0;
    std::string text;
    int64_t last = 0;
    if (lock_->Length(bytes).ok() && bytes > 5 && bytes < 64 &&
        lock_->Read(0, static_cast<size_t>(bytes), text).ok() &&
        text.compare(0, 5, "last ") == 0) {
      // Digits only; anything else (a lock file of an older door) is no
      // mark, and the run goes ahead.
      for (size_t i = 5; i < text.size() && text[i] >= '0' && text[i] <= '9' &&
                         last < (int64_t{1} << 40);
           ++i) {
        last = last * 10 + (text[i] - '0');
      }
    }
    const int64_t interval = int64_t{60} * settings_.afterVisitMinutes;
    if (last > 0 && now_ >= last && now_ - last < interval) {
      throw Skip{"a league run was " + std::to_string(now_ - last) +
                 " seconds ago (after_visit_interval = " +
                 std::to_string(settings_.afterVisitMinutes) + ")"};
    }
    return;
  }
  // The sysop's command waits its turn (the file system's wait is in
  // turn with the other runs, and the runs after visits never queue).
  const Status locked = Retried(
      [&] {
        return files_.OpenRecords(kLeagueLockFile, LockMode::kExclusive, lock_);
      },
      kRetryPause);
  if (locked.code() == kErrPermission) {
    const std::string& why = locked.message();
    if (why.find("held by another") != std::string::npos) {
      RefuseCommand(std::string("Another league import or export holds ") +
                    kLeagueLockFile + "; try again.\n");
    }
    RefuseCommand(std::string(kLeagueLockFile) +
                  " could not be opened: " + why +
                  "; give this user write access to the door's directory.\n");
  }
  if (!locked.ok()) Failed(locked, std::string("Locking ") + kLeagueLockFile);
}

void League::MarkRun() {
  if (!lock_) return;
  const std::string text = "last " + std::to_string(now_) + "\n";
  // A mark that cannot be written lets the next visit run again: no harm.
  lock_->Write(0, text).IgnoreError();
  lock_->Truncate(static_cast<int64_t>(text.size())).IgnoreError();
  // Missing is the usual case: nothing skipped since the last run.
  files_.RemoveFile(kLeagueSkipNote).IgnoreError();
}

void League::NoteSkip(const std::string& why) {
  // Created new by the first skip only: thousands of visits between two
  // runs leave one line.
  if (files_.CreateNew(kLeagueSkipNote, "").ok()) {
    Report("after a visit: skipped: " + why +
           "; later skips are not logged until the next league run");
  }
}

// The key file's text, at most a few hundred bytes: false when missing.
bool ReadKeyFile(FileSystem& files, std::string& text) {
  if (!files.Exists(kLeagueKeyFile)) return false;
  const Status read = files.ReadBytes(kLeagueKeyFile, 4096, text);
  if (!read.ok() && read.code() != kErrPastEnd) {
    FailCommand("Reading " + std::string(kLeagueKeyFile) +
                " failed: " + read.message() + "\n");
  }
  return true;
}

void League::ReadKey() {
  std::string text;
  if (!ReadKeyFile(files_, text)) {
    RefuseCommand(std::string("This board has no league key: there is no ") +
                  kLeagueKeyFile +
                  " in the door's directory. Run quentar --league-key once and "
                  "give the other sysops the member line it prints.\n");
  }
  if (!SeedOfKeyFile(text, seed_)) {
    RefuseCommand(std::string(kLeagueKeyFile) +
                  " is not a league key. Restore it from a backup; a new one "
                  "(quentar --league-key, once this one is moved away) needs a "
                  "new member line on every board.\n");
  }
  const std::string mine = PublicKeyOf(seed_);
  for (const LeagueMember& m : settings_.members) {
    if (m.id == settings_.board && m.publicKey != mine) {
      RefuseCommand(std::string(kLeagueSettingsFile) + " lists this board " +
                    settings_.board + " with a public key that is not " +
                    kLeagueKeyFile + "'s: it is member = " + settings_.board +
                    " " + HexOf(mine) + ", which every board must list.\n");
    }
  }
}

void League::ReadStandings() {
  std::string bytes;
  if (files_.Exists(kStandingsFile)) {
    // A whole file is "shorter than asked" (62).
    const Status read =
        files_.ReadBytes(kStandingsFile, kMostStandingsBytes + 1, bytes);
    if (read.ok()) {
      RefuseCommand(std::string(kStandingsFile) + " is larger than " +
                    std::to_string(kMostStandingsBytes) + " bytes.\n");
    }
    if (read.code() != kErrPastEnd) {
      Failed(read, std::string("Reading ") + kStandingsFile);
    }
  }
  std::string why;
  if (!DecodeStandings(bytes, standings_, why)) {
    RefuseCommand(std::string(kStandingsFile) + " is not valid: " + why +
                  ". Restore it from a backup, or delete it: every board's "
                  "players come back with its next packet.\n");
  }
  // A standing stamped far ahead (taken before stamps were held to the
  // clock) would keep the board's real packets out as "not newer": its
  // players stay until the board's next packet replaces them.
  for (BoardStanding& b : standings_.boards) {
    if (b.stamp > now_ + kMostStampAhead) b.stamp = 1;
  }
}

void League::WriteStandings() {
  if (Status s =
          files_.ReplaceFile(kStandingsFile, EncodeStandings(standings_));
      !s.ok()) {
    Failed(s, std::string("Writing ") + kStandingsFile);
  }
}

void League::ReadOwnPlayers() {
  if (!files_.Exists(kUserFileName)) return;
  const Status read = Retried(
      [&] {
        UserFilePass pass;
        if (Status s = OpenUserFile(files_, LockMode::kShared, pass); !s.ok()) {
          return s;
        }
        return ReadLeaguePlayers(pass, own_);
      },
      kRetryPause);
  // Held by another program past the wait, or not ours to open: the
  // failure says which.
  if (read.code() == kErrPermission) {
    RefuseCommand(
        "QUENTAR.USR could not be read: " + read.message() +
        "; try again, or give this user read and write access to it.\n");
  }
  if (!read.ok()) Failed(read, "Reading QUENTAR.USR");
}

// "1 player", "2 players".
std::string Players(size_t n) {
  return std::to_string(n) + (n == 1 ? " player" : " players");
}

// "x.qlp", "X.QLP", "x.qlp.3": a packet as the mailer leaves it.
bool IsPacketName(const std::string& name) {
  std::string upper = UpperAscii(name);
  size_t at = upper.rfind(".QLP");
  if (at == std::string::npos || at == 0) return false;
  std::string rest = upper.substr(at + 4);
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '.') return false;
  return rest.find_first_not_of("0123456789", 1) == std::string::npos;
}

void League::Import() {
  std::vector<std::string> names;
  if (Status s = files_.ListFiles(settings_.inbound, names); !s.ok()) {
    Failed(s, "Listing the inbound directory " + settings_.inbound);
  }
  std::vector<std::string> taken;
  struct Refused {
    std::string path, shown, why;
  };
  std::vector<Refused> refused;
  const EchoReport report = [this](const std::string& line) { Report(line); };
  const EchoImport echo =
      ImportFromEcho(files_, settings_, now_, standings_, report);
  bool changed = echo.changed;
  for (const std::string& name : names) {
    if (!IsPacketName(name) || echo.claimed.count(name) != 0) continue;
    const std::string path = settings_.inbound + "/" + name;
    // The mailer keeps the sender's name for a file: shown harmless.
    const std::string shown = PrintableText(name);
    std::string bytes;
    // Opened as the file it is now, not as the listing saw it: a packet
    // swapped for a link or a FIFO meanwhile is refused, never followed.
    const Status read = files_.ReadReceived(path, kMostPacketBytes, bytes);
    if (read.code() == kErrBadFileMode || read.code() == kErrOverflow) {
      refused.push_back({path, shown, PrintableText(read.message())});
      continue;
    }
    if (!read.ok()) {
      Report("import: " + shown +
             " left for the next run: " + PrintableText(read.message()));
      continue;
    }
    BoardStanding standing;
    std::string why;
    if (!DecodePacket(bytes, settings_.league, settings_.members, now_,
                      standing, why)) {
      refused.push_back({path, shown, why});
      continue;
    }
    if (standing.id == settings_.board) {
      refused.push_back(
          {path, shown, "it carries this board's own id " + standing.id});
      continue;
    }
    switch (MergeStanding(standings_, standing)) {
      case Merge::kTaken:
        changed = true;
        Report("import: " + shown + " taken: board " + standing.id + ", " +
               Players(standing.players.size()));
        break;
      case Merge::kNotNewer:
        Report("import: " + shown + " removed: board " + standing.id +
               " has a standing as new or newer");
        break;
      case Merge::kFull:
        refused.push_back({path, shown,
                           "the league holds " + std::to_string(kMostBoards) +
                               " boards already"});
        continue;
    }
    taken.push_back(path);
  }
  // The standings first: a kill before they are in place leaves every
  // packet for the next run.
  if (changed) WriteStandings();
  FinishEchoImport(files_, echo, report);
  for (const std::string& path : taken) {
    if (const Status removed = files_.RemoveFile(path); !removed.ok()) {
      Report("import: " + PrintableText(removed.message()) +
             " (importing it again changes nothing)");
    }
  }
  for (const Refused& r : refused) {
    std::string aside = r.path + ".bad";
    if (!files_.RenameNew(r.path, aside).ok()) {
      aside.clear();
      // A packet that stays is read again and refused again next run.
      files_.RemoveFile(r.path).IgnoreError();
    }
    Report("import: " + r.shown + " refused: " + r.why +
           (aside.empty() ? " (removed)" : " (set aside as .bad)"));
  }
  if (!refused.empty() || !echo.aside.empty()) KeepFewBad();
  if (names.empty() ||
      (taken.empty() && refused.empty() && echo.handled == 0)) {
    Report("import: no packets in " + settings_.inbound);
  }
}

void League::KeepFewBad() {
  std::vector<std::string> names;
  if (!files_.ListFiles(settings_.inbound, names).ok()) return;
  struct Aside {
    int64_t modified;
    std::string name;
  };
  std::vector<Aside> bad;
  for (const std::string& name : names) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bad") == 0) {
      const PathFacts facts = files_.LookAt(settings_.inbound + "/" + name);
      bad.push_back({facts.modified, name});
    }
  }
  if (bad.size() <= kMostBadPackets) return;
  std::sort(bad.begin(), bad.end(), [](const Aside& a, const Aside& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
  });
  size_t removed = 0;
  for (size_t i = 0; i + kMostBadPackets < bad.size(); ++i) {
    if (files_.RemoveFile(settings_.inbound + "/" + bad[i].name).ok()) {
      ++removed;
    }
  }
  Report("import: " + std::to_string(removed) +
         " of the oldest packets set aside as .bad removed (at most " +
         std::to_string(kMostBadPackets) + " are kept)");
}

bool League::QueueFor(const FtnAddress& node, const std::string& packet) {
  const std::string base = FlowBase(settings_, node);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04x%04x", static_cast<unsigned>(node.net),
                static_cast<unsigned>(node.node));
  std::string copy = settings_.outbound + "/" + settings_.board + "-" +
                     std::to_string(standings_.sent) + "-" + hex +
                     (node.point != 0 ? "." + std::to_string(node.point) : "") +
                     ".qlp";
  const std::string address = FtnAddressText(node);
  // Created new under its name: whatever is there already (a link planted
  // under the predictable name) is refused and left as it is.
  if (Status s = files_.CreateForMailer(copy, packet); !s.ok()) {
    Report("export: " + address + " skipped: " + s.message());
    nodeFailed_ = true;
    return false;
  }
  const std::string busy = base + ".bsy";
  const Status flagged = Retried(
      [&] { return files_.CreateForMailer(busy, "quentar\n"); }, kBusyPause);
  if (flagged.ok()) {
    const Status listed =
        files_.AppendForMailer(base + ".flo", "^" + copy + "\n");
    if (const Status removed = files_.RemoveFile(busy); !removed.ok()) {
      Report("export: the busy flag " + busy +
             " could not be removed: " + removed.message());
    }
    if (listed.ok()) {
      Report("export: queued " + copy + " for " + address);
      return true;
    }
    Report("export: " + address + " skipped: " + listed.message());
    nodeFailed_ = true;
  } else if (flagged.code() == kErrAlreadyOpen) {
    Report("export: " + address + " skipped: the mailer holds " + busy +
           " (the next export sends a newer standing)");
  } else {
    Report("export: " + address + " skipped: " + flagged.message());
    nodeFailed_ = true;
  }
  // A copy left in the outbound is only a file no flow names: the next
  // export writes another.
  files_.RemoveFile(copy).IgnoreError();
  return false;
}

void League::Export() {
  BoardStanding standing;
  standing.id = settings_.board;
  standing.name = config_.bbsName.substr(0, kMostBoardNameBytes);
  standing.stamp = std::max(now_, standings_.sent + 1);
  // A stamp sent while the clock was far ahead would make every later one
  // too far ahead for the other boards: once the clock is right again, the
  // clock's own seconds (the others refused those stamps anyway).
  if (standing.stamp > now_ + kMostStampAhead) {
    Report("export: the last stamp sent, " + std::to_string(standings_.sent) +
           ", is ahead of this board's clock: stamped " + std::to_string(now_) +
           " instead");
    standing.stamp = now_;
  }
  standing.players = own_;
  if (standing.players.size() > settings_.echo.playersPerPacket) {
    standing.players.resize(settings_.echo.playersPerPacket);
  }
  standings_.sent = standing.stamp;
  // The stamp is kept before anything is queued, so a later export never
  // sends the same stamp again.
  WriteStandings();
  const std::string packet = EncodePacket(settings_.league, standing, seed_);
  size_t queued = 0;
  for (const FtnAddress& node : settings_.nodes) {
    if (QueueFor(node, packet)) ++queued;
  }
  const EchoExport echo =
      ExportToUplinks(files_, *io_.clock, settings_, packet, standing.stamp,
                      [this](const std::string& line) { Report(line); });
  nodeFailed_ = nodeFailed_ || echo.failed;
  Report("export: " + Players(standing.players.size()) + ", stamp " +
         std::to_string(standing.stamp) + ", queued for " +
         std::to_string(queued) + " of " +
         std::to_string(settings_.nodes.size()) + " nodes");
}

void League::WriteBulletins() {
  const std::vector<LeagueRow> rows =
      LeagueTopTen(settings_.board, own_, standings_);
  const std::string today = io_.clock->Today();
  std::string ansi = LeagueAnsiBulletin(settings_.league, rows, today);
  std::string plain = LeaguePlainBulletin(settings_.league, rows, today);
  if (settings_.echo.boardTable) {
    const auto boards = BoardTableRows(settings_.board, own_, standings_);
    ansi += BoardTable(boards, AnsiBulletinColours());
    plain += BoardTable(boards, BulletinColours{});
  }
  if (Status s = files_.ReplaceFile(settings_.ansiBulletin, ansi); !s.ok()) {
    Failed(s, "Writing the league bulletin " + settings_.ansiBulletin);
  }
  if (Status s = files_.ReplaceFile(settings_.plainBulletin, plain); !s.ok()) {
    Failed(s, "Writing the league bulletin " + settings_.plainBulletin);
  }
}

int Run(Platform& io, const std::string& configPath, bool import,
        bool exportStanding, int64_t now, CommandOutput& output,
        bool afterVisit) {
  League league(io, now, output.out, afterVisit);
  bool skipped = false;
  bool marked = false;
  const int status = RunSysopCommand(output, "The league run failed: ", [&] {
    try {
      league.Prepare(configPath, exportStanding);
      if (import) league.Import();
      if (exportStanding) league.Export();
      league.WriteBulletins();
      league.MarkRun();
      marked = true;
      if (league.NodeFailed()) {
        output.err +=
            "The standing could not be queued for every node: the lines "
            "above say why.\n";
        return kExitError;
      }
      return kExitDone;
    } catch (const Skip& skip) {
      league.NoteSkip(skip.why);
      skipped = true;
      return kExitDone;
    }
  });
  // A run that stopped counts as a run: the runs after visits wait their
  // interval from it.
  if (!skipped && !marked) league.MarkRun();
  return status;
}

// --league-key: the board's key, made once; its member line printed.
int MakeKey(Platform& io, CommandOutput& output) {
  FileSystem& files = *io.files;
  return RunSysopCommand(output, "Making the league key failed: ", [&] {
    std::string text, seed;
    const bool had = ReadKeyFile(files, text);
    if (had && !SeedOfKeyFile(text, seed)) {
      RefuseCommand(std::string(kLeagueKeyFile) +
                    " is there but is not a league key; move it away first.\n");
    }
    if (!had) {
      seed = NewSeed();
      if (Status s = files.CreatePrivate(kLeagueKeyFile, KeyFileText(seed));
          !s.ok()) {
        FailCommand("Making the league key failed: " + s.message() + "\n");
      }
    }
    std::vector<std::string> lines;
    std::string board = "BOARD";
    if (files.Exists(kLeagueSettingsFile) &&
        files.ReadLines(kLeagueSettingsFile, 0, lines).ok()) {
      std::string id = LeagueSettingOf(lines, "board");
      if (IsBoardId(id)) board = id;
    }
    output.out +=
        (had ? std::string("This board's league key is ") + kLeagueKeyFile
             : std::string("A new league key is in ") + kLeagueKeyFile +
                   " (readable by this user only: keep a copy of it "
                   "somewhere safe)") +
        ". Its member line, for this board's " + kLeagueSettingsFile +
        " and every other board's:\n" + "member = " + board + " " +
        HexOf(PublicKeyOf(seed)) + "\n";
    if (board == "BOARD") {
      output.out +=
          "(BOARD stands for this board's id: QUENTAR.LGC has no board line "
          "yet.)\n";
    }
    return kExitDone;
  });
}

}  // namespace

bool IsLeagueCommand(const char* arg) {
  return arg != nullptr && (std::strcmp(arg, "--league-export") == 0 ||
                            std::strcmp(arg, "--league-import") == 0 ||
                            std::strcmp(arg, "--league-key") == 0);
}

int RunLeagueCommand(int argc, const char* const* argv, Platform& io,
                     int64_t now, CommandOutput& output) {
  if (argc >= 2 && argc <= 3 && std::strcmp(argv[1], "--league-key") == 0) {
    return MakeKey(io, output);
  }
  if (argc != 3 || !IsLeagueCommand(argv[1])) {
    output.err +=
        "usage: quentar --league-export CONFIG\n"
        "       quentar --league-import CONFIG\n"
        "       quentar --league-key\n";
    return kExitRefused;
  }
  bool import = std::strcmp(argv[1], "--league-import") == 0;
  return Run(io, argv[2], import, !import, now, output, false);
}

AfterVisit LeagueAfterVisit(FileSystem& files) {
  AfterVisit what;
  std::vector<std::string> lines;
  LeagueSettings settings;
  std::string why;
  if (!files.Exists(kLeagueSettingsFile) ||
      !files.ReadLines(kLeagueSettingsFile, 0, lines).ok() ||
      !ParseLeagueSettings(lines, settings, why)) {
    return what;
  }
  what.import = settings.importAfterVisit;
  what.exportStanding = settings.exportAfterVisit;
  return what;
}

int RunLeagueAfterVisit(Platform& io, const std::string& configPath,
                        const AfterVisit& what, int64_t now) {
  CommandOutput output;
  int status =
      Run(io, configPath, what.import, what.exportStanding, now, output, true);
  if (status != kExitDone) {
    std::string line = "after a visit: " + output.err;
    // The last word of a run no one watches: nowhere else to say it.
    io.files
        ->AppendFile(kLeagueLogFile, line, kLogLimit,
                     std::string(kLeagueLogFile) + ".1", kDoorFiles)
        .IgnoreError();
  }
  return status;
}

}  // namespace quentar
