// The sysop's commands for the door's players, run from a shell in the
// door's directory (where the user file QUENTAR.USR is, as for a visit):
//
//   quentar --players CONFIG [--all]     the players as a table
//   quentar --remove CONFIG NAME         a player taken out of the file
//   quentar --new-season CONFIG [--yes]  every player's scores back to 0
//
// CONFIG is the door's configuration file, taken whole as one argument and
// read by the door's one reader (session/config.h ReadConfigLines). The
// user file is worked on as a visit works on it (records/user_record.h),
// so the commands are safe while nodes run the door:
//   - the listing reads the file in one pass under the shared lock;
//   - a change reads and checks the file in one pass under the exclusive
//     lock and puts the changed file in place at once, while it holds the
//     lock: written beside QUENTAR.USR, synced and renamed over it
//     (RecordFile::ReplaceAll), so a node's save comes wholly before or
//     after it and no signal, kill or crash leaves some records changed and
//     others not; then the two bulletins (configuration lines 4 and 5) are
//     written as at the end of a visit (records/bulletins.h WriteBulletins);
//   - SIGINT, SIGTERM and SIGHUP (io.events->HangUpRequested) stop a change
//     that is not yet made: "Interrupted before the change was made.
//     Nothing was changed." and status 1; once the new file is in place the
//     command finishes, bulletins included;
//   - a lock held by another node is retried for about 10 seconds
//     (session/errors.h Guard), then the command is refused with
//     "QUENTAR.USR is locked by another program; try again.".
// Before anything is written, the whole file is checked as the check-in
// checks it: a length that is not whole 75-byte records, or a record
// (purged or not) without a valid MM-DD-YYYY date, refuses every command,
// with what is wrong, and nothing is changed.
//
// The table (standard output) is for a UTF-8 terminal: names and dates are
// CP437 in the file and shown as their glyphs, the bytes a terminal would
// act on as '?' (text/printable.h). Its columns: Rank, Name (without its
// trailing blanks), Score, Played, Won, Today (plays today), Last played.
// Players are ranked as the bulletins rank them: higher score first, of
// equal scores the later record first; every player is listed, not ten.
// With --all a Record column (the record's number) is added and the purged
// slots follow, in file order, ranked "purged". A last line counts them:
// "2 players" or "2 players, 1 purged slot"; a listing without a row says
// "No players yet.".
//
// --remove: NAME, as typed on a UTF-8 terminal, is converted to CP437
// (text/cp437.h Utf8ToCp437) and matched as a visit matches a caller
// (records/user_record.h CallerKey: a to z in either case, trailing blanks
// and anything after the first 50 bytes ignored). Every record in use that
// matches gets the purged byte 'Y' (a later save reuses its slot), each
// reported as "Removed player 3: ADA LOVELACE" (the record's number and its
// name as stored). A player who is playing on another node at that moment
// is saved again when the visit ends, with the visit's counters, as a
// player purged during a visit always is.
//
// --new-season: every record's totalScore, gamesPlayed, playsToday and
// gamesWon become 0; names, dates and purged bytes are kept. "New season:
// 12 players reset" counts the players in use. A visit under way on
// another node adds its games to the new season's zeros when it saves. On a
// terminal the command first asks "Start a new season for
// 12 players? (y/N) " (output.ask) and goes on only for an answer beginning
// with y or Y; without a terminal (no ask) it needs --yes, and refuses
// otherwise. --yes skips the question on a terminal too.
//
// A change refuses a configuration whose bulletin lines are empty or lead
// to one of the door's own files (the user file, the logs, the
// configuration, the dropfile, PLAYER.DOC), as a visit refuses it, before
// the user file is touched.
//
// Messages of refusals and failures go to output.err, what was done to
// output.out (session/sysop_command.h).
// Exit status: 0 done; 1 refused (wrong arguments, no or a short
// configuration file, no QUENTAR.USR here, a damaged or locked user file,
// no player of that name, a new season not confirmed, interrupted before
// the change); 2 an unexpected
// file error, with the system's description of what failed (after a
// change whose bulletins could not be written, too: the change stays).
#pragma once

#include <string>

#include "platform/platform.h"
#include "session/sysop_command.h"

namespace quentar {

// True when `arg` (the first argument of the program) is one of the
// commands above. Null is none.
bool IsPlayerCommand(const char* arg);

// How the commands are called, one line each, for a usage message.
std::string PlayerCommandUsage();

// Runs the command of argv[1] (IsPlayerCommand) with the arguments after
// it and returns the exit status. Uses io.clock (today's date, the pauses
// between retries), io.files (relative paths from the door's directory)
// and io.events (the signals; may be null) only. output.ask answers the new
// season's question on a terminal. Never throws.
int RunPlayerCommand(int argc, const char* const* argv, Platform& io,
                     CommandOutput& output);

}  // namespace quentar
