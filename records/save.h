// Saving the player: the first step of every end of a visit that keeps the
// player (the caller declines another game, the plays or the time are used
// up, the caller is gone, the inactivity warning expires), run by the top of
// the visit.
#pragma once

#include <string>

#include "game/player.h"
#include "platform/platform.h"
#include "session/facts.h"
#include "session/errors.h"

namespace quentar {

// Writes the current record back to QUENTAR.USR.
//
// One exclusive lock on the user file is held across the three passes, so
// two nodes saving at the same moment can never take the same slot or tear
// each other's records; it is released before FinishSession.
//   1. The caller's own record (the first in use that matches callerName,
//      records/user_record.h): rewritten in place, its name and purged byte
//      as stored, lastPlayed today, the counters of the visit's end.
//   2. Else the purged slot with the lowest number, and
//   3. else an append after the last whole record: a new record of
//      callerName without trailing blanks, dated today, the counters below,
//      purged 'N'. Nothing of a replaced purged record survives.
// A file deleted during the visit is created anew and gets the record as
// record 1. The record is synced to the disk before the lock is released.
// A write that stops part of the way (a full or failing disk) leaves no torn
// record: the slot gets back what it held, or the part of a new record at
// the end is taken off, and the error ends the visit as below.
//
// The visit's games are added to the record as the file holds it at the
// save: each counter is what the file holds now (never less than zero) plus
// what this visit added since check-in (atCheckIn; never less
// than nothing). So a player served on two nodes at once loses neither's
// games, and a new season or a removal done meanwhile stays done: after a
// new season the record holds this visit's games only, and a player removed
// meanwhile comes back in a free slot with this visit's games only (as does
// a player whose file was deleted). playsToday adds the visit's deals of
// its day to the file's count when that is of the same day or of today,
// else to nothing. With no other change to the file this is exactly the
// visit's counters. Afterwards `player` holds what was written and
// atCheckIn is set to it, so a second entry in the same visit
// (a key wait of the goodbye ending the visit again) rewrites the same
// record with the same values and adds nothing twice.
//
// A visit whose daily plays were not checked (tally.dailyPlaysChecked) and
// whose record is of another day saves it as of today with no plays yet.
//
// Error handler kSaving: 70, 55 and 75 are retried; any other error ends the
// visit with the error log (kError), without bulletins or goodbye.
void SavePlayer(FileWork work, const std::string& callerName,
                const VisitTally& tally, UserRecord& player,
                UserRecord& atCheckIn);

}  // namespace quentar
