#include "records/checkin.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "records/user_record.h"
#include "session/errors.h"
#include "session/serial/port.h"
#include "text/printable.h"
#include "text/trim.h"
#include "session/terminal.h"

namespace quentar {
namespace {

// One look-up pass: true (in `found`) when a record in use matches the
// caller, with its bytes in `bytes`.
ErrorCode LookUp(Door& door, const std::string& callerName, bool& found,
                 std::string& bytes) {
  found = false;
  UserFilePass pass;
  if (ErrorCode c = OpenUserFile(door, LockMode::kShared, pass)) return c;
  int64_t at = 0;
  ErrorCode c = FindCallerRecord(pass, callerName, at, bytes);
  found = c == 0 && at != 0;
  return c;
}

// One purge pass: records first to at most kPurgeBatchRecords on, each in
// use and dated more than purgeDays before today, get the purged byte.
// `next` is the first record of the next pass, 0 when this one reached the
// end of the file.
ErrorCode PurgeBatch(Door& door, const std::string& today, double purgeDays,
                     int64_t first, int64_t& next) {
  next = 0;
  UserFilePass pass;
  if (ErrorCode c = OpenUserFile(door, LockMode::kExclusive, pass)) return c;
  const int64_t last = std::min(pass.count, first + kPurgeBatchRecords - 1);
  ErrorCode failure = 0;
  int64_t at = 0;
  ErrorCode c = ScanRecordRange(
      pass, first, last,
      [&](int64_t k, std::string_view record) {
        long days = 0;
        std::string_view date = record.substr(kDateOffset, kDateSize);
        if (!DaysBetween(date, today, days)) {
          failure = StepFailed(door, kErrIllegalCall,
                               "reading " + std::string(kUserFileName) +
                                   ": record " + std::to_string(k) +
                                   " is dated \"" + PrintableText(date) +
                                   "\", not MM-DD-YYYY");
          return true;
        }
        // Rewriting a record that is purged already would change nothing.
        if (static_cast<double>(days) > purgeDays &&
            record[kPurgedOffset] != 'Y') {
          std::string purged(record);
          purged[kPurgedOffset] = 'Y';
          failure = WriteRecord(pass, k, purged);
          return failure != 0;
        }
        return false;
      },
      at);
  if (c != 0) return c;
  if (failure == 0 && last < pass.count) next = last + 1;
  return failure;
}

}  // namespace

void PromptLocalName(Door& door) {
  SessionInfo& s = door.session;
  for (;;) {
    SetSecondsLeft(s, "3600");
    s.ansiFlag = "1";
    s.localFlag = "1";
    s.connectionText = "LOCAL";
    ClearLocalText(door);
    std::string name;
    if (!door.io.console->ReadLine("Enter Your Name:", name)) name.clear();
    s.callerName = name;
    if (name.empty()) EndVisitWith(EndCause::kRefused);

    bool found = false;
    std::string bytes;
    Guard(door, Handler::kLocalName,
          [&] { return LookUp(door, name, found, bytes); });
    if (found) return;

    ShowLocal(door, std::string(kLineEnd) + PrintableText(name) +
                        " does not appear in the user file!" + kLineEnd +
                        "Use this name? (Y/N)" + kLineEnd);
    std::string key = GetKey(door, "ynYN");
    if (key == "Y" || key == "y") return;
  }
}

void CheckInPlayer(Door& door) {
  const std::string today = door.io.clock->Today();
  const double purgeDays = door.config.purgeDays;

  // Pass by pass, each under the exclusive lock for a bounded number of
  // records: another node's save gets the lock in between.
  for (int64_t first = 1; first != 0;) {
    int64_t next = 0;
    Guard(door, Handler::kCheckIn, [&] {
      return PurgeBatch(door, today, purgeDays, first, next);
    });
    first = next;
  }

  bool found = false;
  std::string bytes;
  Guard(door, Handler::kCheckIn,
        [&] { return LookUp(door, door.session.callerName, found, bytes); });
  if (found) {
    door.player = DecodeRecord(bytes);
    door.playerAtCheckIn = door.player;
    return;
  }
  UserRecord fresh;
  fresh.name = StoredName(WithoutTrailing(door.session.callerName));
  fresh.lastPlayed = today;
  fresh.purged = 'N';
  door.player = fresh;
  door.playerAtCheckIn = fresh;
}

bool CheckDailyPlays(Door& door) {
  const std::string today = door.io.clock->Today();
  door.visit.dailyPlaysChecked = true;
  UserRecord& p = door.player;
  if (p.lastPlayed == today) {
    // A negative count can only come from a damaged record: it counts as no
    // plays yet rather than as thousands of deals to come.
    if (p.playsToday < 0) p.playsToday = 0;
    return p.playsToday < door.config.playsPerDayLimit;
  }
  p.lastPlayed = today;
  p.playsToday = 0;
  return true;
}

void ShowOutOfPlays(Door& door) {
  const std::string sentence =
      "\x1b[10;14H\x1b[0;1;35mYou are out of plays for today(" +
      door.config.playsPerDay + ")!  Call back tomorrow!";
  const std::string press =
      "\x1b[12;25H\x1b[37mPress \x1b[32m<ANY KEY> \x1b[37mto continue...";
  ClearLocalText(door);
  ShowLocal(door, sentence);
  Transmit(door, "\x1b[2J" + sentence);
  ShowLocal(door, press + kLineEnd);
  Transmit(door, press);
  WaitAnyKey(door);
  EndVisitWith(EndCause::kOutOfPlays);
}

}  // namespace quentar
