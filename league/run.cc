/*
 * Loads and checks what a league run works from, then writes the standings and bulletins it leaves
 * behind. Prepare fills config_, settings_, seed_ (for an export), standings_ and own_ in that
 * order, and takes the league's lock before it reads the standings. Import and export then change
 * standings_ in memory, and WriteStandings puts it on disk whole. WriteBulletins draws on
 * settings_, own_ and standings_, so it needs Prepare first and shows whatever an import has
 * merged by then. A refusal or failure ends the run at once, while a log that cannot be written
 * does not.
 */
#include "league/run.h"

#include <vector>

#include "league/board_table.h"
#include "league/bulletins.h"
#include "league/signing.h"
#include "records/user_record.h"
#include "session/door.h"
#include "session/errors.h"
#include "session/sysop_command.h"
#include "session/visit_clock.h"

namespace quentar {
namespace {

// A file of exactly 16777216 bytes is still accepted: ReadStandings asks for one byte more and
// refuses only when it gets them all.
constexpr size_t kMostStandingsBytes = size_t{16} * 1024 * 1024;
constexpr size_t kLogLimit = size_t{1024} * 1024;

// The league's log never grows into one of the door's own files through a
// link.
const std::vector<std::string> kDoorFiles = {kUserFileName, kErrorLogName,
                                             kInstructionsName, kVisitLogName};

}  // namespace

void AppendLeagueLog(FileSystem& files, const std::string& text) {
  files
      .AppendFile(kLeagueLogFile, text, kLogLimit,
                  std::string(kLeagueLogFile) + ".1", kDoorFiles)
      .IgnoreError();
}

// Asks for 4096 bytes, so a real key file ends early and comes back as kErrPastEnd, which counts
// as success here. True means only that the file was there and was read; whether the text is a key
// is for SeedOfKeyFile to tell.
bool ReadLeagueKeyFile(FileSystem& files, std::string& text) {
  if (!files.Exists(kLeagueKeyFile)) return false;
  const Status read = files.ReadBytes(kLeagueKeyFile, 4096, text);
  if (!read.ok() && read.code() != kErrPastEnd) {
    FailCommand("Reading " + std::string(kLeagueKeyFile) +
                " failed: " + read.message() + "\n");
  }
  return true;
}

std::string PlayersText(size_t n) {
  return std::to_string(n) + (n == 1 ? " player" : " players");
}

void LeagueRun::Failed(const Status& status, const std::string& doing) {
  std::string what = status.message();
  // A status may carry a code and no text; the code's meaning then keeps the line from ending at
  // "failed:".
  if (what.empty()) what = ErrorMeaning(status.code());
  FailCommand(doing + " failed: " + what + "\n");
}

// The caller's text gets the bare line, the log the same line with a time in front.
void LeagueRun::Report(const std::string& line) {
  out_ += line + "\n";
  std::string entry = LogStamp(*io_.clock) + " " + line + "\n";
  // The log is a record, not the work: a log that cannot be written does
  // not undo what was done.
  AppendLeagueLog(files_, entry);
}

// The time is checked after a try, so step runs at least once, and time spent inside step counts
// towards the wait. With a pause of 0.2, a quick try that fails at 9.9 seconds is followed by one
// more at about 10.1, whose result is returned whatever it is. The monotonic clock keeps a change
// of the system time from stretching or cutting the wait.
Status LeagueRun::Retried(const std::function<Status()>& step, double pause) {
  const double start = io_.clock->MonotonicSeconds();
  for (;;) {
    Status s = step();
    if (s.code() != kErrPermission && s.code() != kErrAlreadyOpen) return s;
    if (io_.clock->MonotonicSeconds() - start >= kLeagueWaitSeconds) return s;
    io_.clock->Sleep(pause);
  }
}

void LeagueRun::Prepare(const std::string& configPath, bool exportStanding) {
  if (!files_.Exists(configPath)) {
    RefuseCommand("The configuration file " + configPath +
                  " does not exist.\n");
  }
  std::vector<std::string> lines;
  const Status read = ReadConfigLines(files_, configPath, lines);
  // The file ended before all 12 lines were read; lines holds those that were there, so the
  // message can give their number.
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
      // A path left empty in the configuration names no file and is passed over.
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

  // Read before the lock, so an export without a usable key ends without waiting for another run.
  // An import alone needs no key and leaves seed_ empty.
  if (exportStanding) ReadKey();

  // The lock must come before ReadStandings: the standings are read, changed in memory and written
  // back whole, so a copy read before the lock could overwrite what another run merged meanwhile.
  Lock();
  ReadStandings();
  // This board's players before anything changes: a user file that cannot
  // be read refuses the run with nothing done.
  ReadOwnPlayers();
}

void LeagueRun::ReadKey() {
  std::string text;
  if (!ReadLeagueKeyFile(files_, text)) {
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
  // The public key is worked out from the seed and held against this board's own member entry. If
  // they differed, boards with the same entry would refuse each packet signed here.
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

// With no file, bytes stays empty and decodes as empty standings, so a first run needs no special
// case.
void LeagueRun::ReadStandings() {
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
  // Going on with empty standings instead would let the next WriteStandings replace the file,
  // losing the other boards' players and the last stamp sent.
  if (!DecodeStandings(bytes, standings_, why)) {
    RefuseCommand(std::string(kStandingsFile) + " is not valid: " + why +
                  ". Restore it from a backup, or delete it: every board's "
                  "players come back with its next packet.\n");
  }
  // A standing stamped far ahead (taken before stamps were held to the
  // clock) would keep the board's real packets out as "not newer": its
  // players stay until the board's next packet replaces them.
  for (BoardStanding& b : standings_.boards) {
    // 1 is the lowest stamp a packet may carry, so the board's next packet with a later one is
    // taken. With now_ at 1000000, a stamp of 1000300 stays and 1000301 becomes 1. The change
    // reaches the disk only if this run writes the standings.
    if (b.stamp > now_ + kMostStampAhead) b.stamp = 1;
  }
}

// Failed does not return, so a caller goes on only once the new file is in place. Import relies on
// this before it removes packets, and Export before it queues any.
void LeagueRun::WriteStandings() {
  if (Status s =
          files_.ReplaceFile(kStandingsFile, EncodeStandings(standings_));
      !s.ok()) {
    Failed(s, std::string("Writing ") + kStandingsFile);
  }
}

// A door without a user file yet is no error: own_ stays empty and the run goes on.
void LeagueRun::ReadOwnPlayers() {
  if (!files_.Exists(kUserFileName)) return;
  const Status read = Retried(
      [&] {
        // Opening and reading are one step, so a try that finds the file locked starts again from
        // the opening.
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

// Both texts are built from the same rows and date before either file is written. The ANSI
// bulletin goes first; if that fails, the run ends with the plain one untouched.
void LeagueRun::WriteBulletins() {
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

}  // namespace quentar
