#include "league/run.h"

#include "session/errors.h"
#include "session/sysop_command.h"

namespace quentar {

void LeagueRun::Lock() {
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

void LeagueRun::MarkRun() {
  if (!lock_) return;
  const std::string text = "last " + std::to_string(now_) + "\n";
  // A mark that cannot be written lets the next visit run again: no harm.
  lock_->Write(0, text).IgnoreError();
  lock_->Truncate(static_cast<int64_t>(text.size())).IgnoreError();
  // Missing is the usual case: nothing skipped since the last run.
  files_.RemoveFile(kLeagueSkipNote).IgnoreError();
}

void LeagueRun::NoteSkip(const std::string& why) {
  // Created new by the first skip only: thousands of visits between two
  // runs leave one line.
  if (files_.CreateNew(kLeagueSkipNote, "").ok()) {
    Report("after a visit: skipped: " + why +
           "; later skips are not logged until the next league run");
  }
}

}  // namespace quentar
