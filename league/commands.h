// The league commands, run from the sysop's scheduler (cron, a systemd
// timer) in the door's directory, or after a visit (main.cc), while nodes
// play and while the mailer runs:
//
//   quentar --league-export CONFIG   this board's standing, sent to the
//                                    league's other boards
//   quentar --league-import CONFIG   every packet received, merged; the
//                                    league bulletins written again
//   quentar --league-key             this board's key (league/signing.h
//                                    QUENTAR.KEY), made once, 0600; its
//                                    member line printed
//
// CONFIG is the door's configuration (its line 1 names the board in the
// packets); the league's own settings are QUENTAR.LGC in the door's
// directory (league/settings.h). The door's directory also holds
// QUENTAR.LGS (the standings: every other board's latest packet,
// league/packet.h), QUENTAR.LGK (the league's lock) and
// QUENTAR.LGL (what each run did, one line a packet or node; it becomes
// QUENTAR.LGL.1 at 1 MiB).
//
// Import and export hold the league's lock (an exclusive flock of
// QUENTAR.LGK, waited for in turn up to about 10 seconds; never waited for
// after a visit) from reading the standings to writing the
// bulletins, so two runs never interleave. The standings and the bulletins
// are written beside and renamed over, so a kill at any moment leaves each
// old or new. The user file is only read, in one pass under its shared
// lock, as the high-score bulletins read it; a board without QUENTAR.USR
// has no players.
//
// Export: the stamp is the clock's seconds, or one more than the last
// stamp sent when that is not earlier. For each node of the settings a
// copy of the packet "<board>-<stamp>-<NNNNnnnn>.qlp" is created new in the
// outbound directory (never through a link nor over anything already
// there; the mailer sees it only once the flow file names it) and "^" and
// its path are appended to the node's flow file (".flo", league/settings.h
// FlowBase; a regular file, never a link): the mailer sends it and deletes
// it. The packet, the busy flag and a new flow file get the outbound's
// group and group read and write whatever the umask, as the mailer runs as
// a user of its own in that group (FileSystem::CreateForMailer); a packet
// that cannot be given the group is not queued, and the node's line says
// so and what to change.
// While the flow file is appended, the mailer's busy flag (".bsy" beside
// it) is held, created exclusively; a flag held by the mailer (a session
// with that node) is waited for up to about 10 seconds, then that node is
// skipped for this export (its copy removed; the next export sends a newer
// standing). The flag is removed again after the append.
//
// Import: every regular file of the inbound directory whose name ends in
// ".qlp" (any letter case, or ".qlp.N" as binkd renames a second file of a
// name) is opened without following a link or waiting, and read when the
// open file is a regular file of at most kMostPacketBytes (anything else is
// refused, FileSystem::ReadReceived), and checked
// (league/packet.h DecodePacket; a packet from this board's own id
// is refused too). A packet that is taken, or not newer than what the
// standings hold, is removed once the standings are written; a refused
// one is set aside as "<name>.bad" in the inbound (removed when that name
// is taken) and logged with why; of the .bad files at most 20 are kept,
// the oldest removed (and the log says so). A packet that cannot be read is
// left for the next run. Nothing in a packet names a path. The standings are
// written only when a packet changed them, so importing twice changes
// nothing; the bulletins are written on every run (this board's players
// and the date change).
//
// Exit status: 0 done (refused packets and nodes skipped for a busy mailer
// are reported, not failures); 1 refused (arguments, no or a short
// configuration, no or a faulty QUENTAR.LGC, a bulletin that would overwrite
// one of the door's files, the lock held too long, damaged standings); 2 an
// unexpected file error, with what failed (also a node whose packet or flow
// file could not be written: the other nodes are queued all the same).
#pragma once

#include <cstdint>
#include <string>

#include "league/league_files.h"
#include "platform/platform.h"
#include "session/sysop_command.h"

namespace quentar {

// True for "--league-export" and "--league-import". Null is neither.
bool IsLeagueCommand(const char* arg);

// Runs the command of argv[1] with its configuration argv[2]. `now`: the
// clock's seconds since 1970 (the packets' stamps). What was done goes to
// output.out (and the league log), refusals and failures to output.err
// (session/sysop_command.h). Never throws.
int RunLeagueCommand(int argc, const char* const* argv, Platform& io,
                     int64_t now, CommandOutput& output);

// What QUENTAR.LGC's after_visit asks of a visit that ended through the
// goodbye. Both false when there is no league or the settings are faulty
// (the scheduled run reports that).
struct AfterVisit {
  bool import = false;
  bool exportStanding = false;
};
AfterVisit LeagueAfterVisit(FileSystem& files);

// The import and/or the export after a visit: as the commands, with
// everything written to the league log only. It never waits: it skips
// (status 0) when another league run holds the lock, or when any league
// run was within QUENTAR.LGC's after_visit_interval (QUENTAR.LGK keeps the
// last run's time); the first skip after a run says so in the log.
int RunLeagueAfterVisit(Platform& io, const std::string& configPath,
                        const AfterVisit& what, int64_t now);

}  // namespace quentar
