// Everything that happens to the player's record before the first deal:
// the local name prompt's look-up, the check-in at start-up and the daily
// plays.
//
// The user file passes here (see records/user_record.h) each take the
// file's lock for their own length only: the purge passes exclusively (they
// write), the look-up passes shared (a check-in's look-up rides on a purge
// done in one pass). A lock held by another node is a
// sharing conflict that the pass's error handler retries.
#pragma once

#include <cstdint>
#include <string>

#include "game/player.h"
#include "platform/platform.h"
#include "session/facts.h"
#include "session/errors.h"

namespace quentar {

// Records one purge pass goes through under the exclusive lock. A purge of
// a large file runs as many passes, so that the other nodes' passes get the
// lock in between and none waits anywhere near as long as its error handler
// retries.
inline constexpr int64_t kPurgeBatchRecords = 8192;
// A pass also ends once it has held the lock this long (a slow disk). A
// purge that has gone on longer than kPurgeAloneSeconds starts each next
// pass only after a pause as long as the pass before held the lock, at most
// kPurgePauseSeconds, in which a node waiting for the lock gets it.
inline constexpr double kPurgePassSeconds = 0.002;
inline constexpr double kPurgeAloneSeconds = 0.02;
inline constexpr double kPurgePauseSeconds = 0.002;
// Records a pass reads at a time.
inline constexpr int64_t kPurgeBlockRecords = 872;  // about 64 KiB

// The local name prompt's look-up: one pass over the user file (shared
// lock, error handler kLocalName), true when a record in use matches the
// name (records/user_record.h). The file is closed again on return.
[[nodiscard]] bool IsInUserFile(FileWork work, const std::string& name);

// At start-up, after the dropfile (or the local prompt), under the error
// handler kCheckIn:
//   1. the purge passes (exclusive lock, kPurgeBatchRecords records or
//      kPurgePassSeconds each, the lock released in between, after the
//      first kPurgeAloneSeconds for as long as the pass before held it;
//      each run of records that change is
//      written at once, and what a pass changed is written before it
//      stops): every record whose lastPlayed is more than purgeDays before
//      today gets the purged byte 'Y' (records
//      already purged and the caller's own included; a date in the future
//      is never purged). A record whose date is not a valid "MM-DD-YYYY"
//      stops the visit with error 5 (illegal function call) and the error
//      log, until the file is mended or deleted;
//   2. the look-up (records/user_record.h): the first record matching the
//      caller becomes the current record, name as stored. A purge done in
//      one pass looks up in that pass, under its lock, once it has written
//      what it changed; after a purge of several passes the look-up is a
//      pass of its own under the shared lock;
//   3. no match: a new current record, name = callerName without trailing
//      blanks (cut at 50), dated today, all counters 0, purged 'N'. Nothing
//      is written until the save.
// The current record goes to `player`, and atCheckIn gets the record as
// the file held it (all zero for a new player): the save adds what the
// visit changed to what the file holds by then (records/save.h). purgeDays
// is the configuration's.
void CheckInPlayer(FileWork work, const Config& config,
                   const std::string& callerName, UserRecord& player,
                   UserRecord& atCheckIn);

// After the title screen, before the first deal: whether the player may
// still play today. When the current record's lastPlayed is today (the ten
// characters compared exactly): false when playsToday is at or above
// playsPerDay (read as a number, so "0" or no number stops a new player and
// one who played today; a negative count, which only a damaged record can
// hold, counts as 0); the visit then shows the out-of-plays screen. On any
// other day lastPlayed becomes today and playsToday 0 (in memory only):
// true, whatever the limit. Either way tally.dailyPlaysChecked is set.
[[nodiscard]] bool CheckDailyPlays(Clock& clock, const Config& config,
                                   VisitTally& tally, UserRecord& player);

}  // namespace quentar
