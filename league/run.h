// The league's run, private to league/commands.cc: one import and/or
// export, from the configuration to the bulletins, as league/commands.h
// tells. Its parts:
//
//   league/run.cc         what the run reads, the standings written, the
//                         bulletins, the league log
//   league/run_lock.cc    the league's lock, the after-visit interval kept
//                         in it, the note of a skip
//   league/run_import.cc  the inbound's packets merged or set aside
//   league/run_export.cc  this board's packet queued for every node
//
// A refusal or a failure ends the run through RefuseCommand or FailCommand
// (session/sysop_command.h); an after-visit run that is not needed now
// throws `Skip`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_files.h"
#include "league/packet.h"
#include "league/settings.h"
#include "platform/platform.h"
#include "session/config.h"

namespace quentar {

// How long another run's lock, the user file's lock or the mailer's busy
// flag is waited for.
inline constexpr double kLeagueWaitSeconds = 10.0;

// A run after a visit that is not needed now: why, for the log.
struct Skip {
  std::string why;
};

class LeagueRun {
 public:
  // `afterVisit`: a run no one waits for, which never waits itself.
  LeagueRun(Platform& io, int64_t now, std::string& out, bool afterVisit)
      : io_(io),
        files_(*io.files),
        now_(now),
        out_(out),
        afterVisit_(afterVisit) {}

  // The configuration and the settings read, the bulletins' paths checked,
  // the lock taken, the standings and this board's players read.
  // `exportStanding`: the board's key is read too.
  void Prepare(const std::string& configPath, bool exportStanding);
  void Import();  // league/run_import.cc
  void Export();  // league/run_export.cc
  void WriteBulletins();
  // True when a node was skipped for a file error (not a busy mailer).
  bool NodeFailed() const { return nodeFailed_; }
  // Keeps this run's time in the lock file, for the after-visit runs'
  // interval, once the run has held the lock (done or not). This and the
  // skip note are in league/run_lock.cc.
  void MarkRun();
  // Says why an after-visit run skipped, the first time since a run.
  void NoteSkip(const std::string& why);

 private:
  // Ends the run: "<doing> failed: <what>".
  [[noreturn]] void Failed(const Status& status, const std::string& doing);
  // Reports one line: to `out` and the league log (AppendLeagueLog).
  void Report(const std::string& line);
  // Runs step until it gives anything but 70 (a lock held elsewhere) or 55,
  // for at most kLeagueWaitSeconds; its last result.
  Status Retried(const std::function<Status()>& step, double pause);
  void ReadStandings();
  void WriteStandings();
  void ReadOwnPlayers();
  void ReadKey();
  void Lock();  // league/run_lock.cc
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

// Appends `text` to the league log (QUENTAR.LGL, which becomes
// QUENTAR.LGL.1 at 1 MiB and never grows into one of the door's own files
// through a link). The log is a record, not the work: a log that cannot be
// written is no failure.
void AppendLeagueLog(FileSystem& files, const std::string& text);

// The key file's text, at most a few hundred bytes: false when missing.
bool ReadLeagueKeyFile(FileSystem& files, std::string& text);

// "1 player", "2 players".
std::string PlayersText(size_t n);

}  // namespace quentar
