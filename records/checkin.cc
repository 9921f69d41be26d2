#include "records/checkin.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "records/user_record.h"
#include "session/errors.h"
#include "text/printable.h"
#include "text/trim.h"

namespace quentar {
namespace {

// What the check-in's look-up found: `looked` once it has run, `found` when
// a record in use matches the caller, with its bytes in `bytes`.
struct LookUpResult {
  bool looked = false;
  bool found = false;
  std::string bytes;
};

Status LookUpIn(UserFilePass& pass, const std::string& callerName,
                LookUpResult& result) {
  int64_t at = 0;
  Status s = FindCallerRecord(pass, callerName, at, result.bytes);
  result.found = s.ok() && at != 0;
  result.looked = s.ok();
  return s;
}

// One look-up pass of its own, under the shared lock.
Status LookUp(FileSystem& files, const std::string& callerName,
              LookUpResult& result) {
  result = LookUpResult{};
  UserFilePass pass;
  if (Status s = OpenUserFile(files, LockMode::kShared, pass); !s.ok()) {
    return s;
  }
  return LookUpIn(pass, callerName, result);
}

// One purge pass: from record `first`, at most kPurgeBatchRecords records
// and at most kPurgePassSeconds under the lock; each record in use and
// dated more than purgeDays before today gets the purged byte. A run of
// consecutive records that change is written with one write. `next` is the
// first record of the next pass, 0 when this one reached the end of the
// file. A damaged date stops the pass with what it changed before written.
// `held` is how long the pass had the lock. A pass that purges the whole
// file (the first, reaching the end) also looks the caller up, under the
// lock it holds: a second pass would only read the same file again.
Status PurgeBatch(FileWork work, const std::string& today, double purgeDays,
                  int64_t first, int64_t& next, double& held,
                  const std::string& callerName, LookUpResult& lookUp) {
  next = 0;
  held = 0;
  lookUp = LookUpResult{};
  UserFilePass pass;
  if (Status s = OpenUserFile(work.files, LockMode::kExclusive, pass);
      !s.ok()) {
    return s;
  }
  Clock& clock = work.clock;
  const double began = clock.MonotonicSeconds();
  struct Held {
    Clock& clock;
    double began;
    double& held;
    ~Held() { held = clock.MonotonicSeconds() - began; }
  } timing{clock, began, held};
  // Most records share a few dates: each is worked out once.
  std::string lastDate;
  long lastDays = 0;
  const int64_t last = std::min(pass.count, first + kPurgeBatchRecords - 1);
  std::string run;  // the changed records from runFirst on, as written
  int64_t runFirst = 0;
  auto writeRun = [&]() -> Status {
    if (run.empty()) return Status();
    Status s = WriteRecord(pass, runFirst, run);
    run.clear();
    return s;
  };
  std::string block;
  for (int64_t from = first; from <= last;) {
    if (from > first && clock.MonotonicSeconds() - began > kPurgePassSeconds) {
      if (Status s = writeRun(); !s.ok()) return s;
      next = from;
      return Status();
    }
    const int64_t n = std::min(kPurgeBlockRecords, last - from + 1);
    if (Status s =
            pass.file->Read((from - 1) * static_cast<int64_t>(kRecordSize),
                            static_cast<size_t>(n) * kRecordSize, block);
        !s.ok()) {
      return s;
    }
    for (int64_t i = 0; i < n; ++i) {
      const int64_t k = from + i;
      std::string_view record = std::string_view(block).substr(
          static_cast<size_t>(i) * kRecordSize, kRecordSize);
      long days = lastDays;
      std::string_view date = record.substr(kDateOffset, kDateSize);
      if (date != lastDate && !DaysBetween(date, today, days)) {
        if (Status s = writeRun(); !s.ok()) return s;
        return StepFailed(kErrIllegalCall,
                          "reading " + std::string(kUserFileName) +
                              ": record " + std::to_string(k) + " is dated \"" +
                              PrintableText(date) + "\", not MM-DD-YYYY");
      }
      if (date != lastDate) {
        lastDate.assign(date);
        lastDays = days;
      }
      // Rewriting a record that is purged already would change nothing.
      if (static_cast<double>(days) > purgeDays &&
          record[kPurgedOffset] != 'Y') {
        if (run.empty()) runFirst = k;
        run.append(record.data(), kPurgedOffset);
        run += 'Y';
      } else if (Status s = writeRun(); !s.ok()) {
        return s;
      }
    }
    from += n;
  }
  if (Status s = writeRun(); !s.ok()) return s;
  if (last < pass.count) {
    next = last + 1;
    return Status();
  }
  return first == 1 ? LookUpIn(pass, callerName, lookUp) : Status();
}

}  // namespace

bool IsInUserFile(FileWork work, const std::string& name) {
  LookUpResult result;
  Guard(work, Handler::kLocalName,
        [&] { return LookUp(work.files, name, result); });
  return result.found;
}

void CheckInPlayer(FileWork work, const Config& config,
                   const std::string& callerName, UserRecord& player,
                   UserRecord& atCheckIn) {
  const std::string today = work.clock.Today();
  const double purgeDays = config.purgeDays;

  // Pass by pass, each under the exclusive lock for a bounded number of
  // records: another node's save gets the lock in between.
  // Once the purge has gone on for a while, the lock is free between two
  // passes for as long as the pass before held it (at most
  // kPurgePauseSeconds): a node waiting for it gets it.
  const double began = work.clock.MonotonicSeconds();
  LookUpResult lookUp;
  for (int64_t first = 1; first != 0;) {
    int64_t next = 0;
    double held = 0;
    Guard(work, Handler::kCheckIn, [&] {
      return PurgeBatch(work, today, purgeDays, first, next, held, callerName,
                        lookUp);
    });
    if (next != 0 && held > 0 &&
        work.clock.MonotonicSeconds() - began > kPurgeAloneSeconds) {
      work.clock.Sleep(std::min(held, kPurgePauseSeconds));
    }
    first = next;
  }

  // A purge of many passes is followed by a look-up pass of its own.
  if (!lookUp.looked) {
    Guard(work, Handler::kCheckIn,
          [&] { return LookUp(work.files, callerName, lookUp); });
  }
  if (lookUp.found) {
    player = DecodeRecord(lookUp.bytes);
    atCheckIn = player;
    return;
  }
  UserRecord fresh;
  fresh.name = StoredName(WithoutTrailing(callerName));
  fresh.lastPlayed = today;
  fresh.purged = 'N';
  player = fresh;
  atCheckIn = fresh;
}

bool CheckDailyPlays(Clock& clock, const Config& config, VisitTally& tally,
                     UserRecord& player) {
  const std::string today = clock.Today();
  tally.dailyPlaysChecked = true;
  UserRecord& p = player;
  if (p.lastPlayed == today) {
    // A negative count can only come from a damaged record: it counts as no
    // plays yet rather than as thousands of deals to come.
    if (p.playsToday < 0) p.playsToday = 0;
    return p.playsToday < config.playsPerDayLimit;
  }
  p.lastPlayed = today;
  p.playsToday = 0;
  return true;
}

}  // namespace quentar
