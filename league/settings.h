// The league settings, QUENTAR.LGC in the door's directory: the sysop's
// own file for the league (the twelve-line configuration does not change).
// One setting a line, "key = value"; blanks around either are dropped,
// empty lines and lines starting with '#' are skipped.
//
//   league = Harbour League          the league's name, 1 to 40 bytes, the
//                                    same on every board
//   board = QHB                      this board's id: 1 to 10 of A-Z a-z
//                                    0-9 - _, its own in the league; shown
//                                    in the league bulletins
//   member = LIGHT 3b6a...           a board of the league: its id and
//                                    its public key (64 hex digits, as
//                                    --league-key prints it); one line
//                                    each, this board's own too
//   inbound = /var/spool/ftn/inb     where the mailer puts received files
//                                    (absolute, as is outbound)
//   outbound = /var/spool/ftn/outb   the mailer's outbound (binkd's domain
//                                    line: its main outbound directory)
//   zone = 2                         that domain's default zone (binkd's
//                                    domain line: its last number)
//   node = 2:5020/1042               another board of the league, by its
//                                    mailer's address (binkd's
//                                    2:5020/1042@fidonet too); one line
//                                    each
//   ansi_bulletin = LEAGUE.ANS       the two league bulletins (relative to
//   plain_bulletin = LEAGUE.ASC      the door's directory)
//   after_visit = no                 no, import, export or both: what a
//                                    visit starts after its goodbye
//   mailer_config = /etc/binkd/binkd.conf
//                                    optional: binkd's configuration, for
//                                    --check to look at its inbounds
//   after_visit_interval = 5         minutes (0 to 1440) after any league
//                                    run in which a visit starts none
//
// Every key but node, member, mailer_config, after_visit,
// after_visit_interval and the echo's must be given once; node at most
// kMostNodes times, and at least one node or uplink; member at least once
// for another board, at most kMostMembers times, each id once. A "key" line
// (the shared key of the first packets) is refused, saying what replaced it.
//
// The league as a file echo (league/echo_settings.h reads these keys):
//
//   address = 2:5020/1042            this board's own mailer address
//   uplink = 2:5020/100 PASSWORD     a hub the echo comes from and goes
//                                    to, with the TIC password agreed
//   file_echo = QUENTAR-LEAGUE       the echo's area tag
//   import_dir = /srv/files/qleague  where the board's own TIC processor
//                                    files the echo (optional)
//   players = 10                     the best players a packet carries
//   board_table = no                 yes: the bulletins end with a table
//                                    of the league's boards
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "league/echo_settings.h"
#include "league/ftn_address.h"
#include "league/packet.h"

namespace quentar {

inline constexpr char kLeagueSettingsFile[] = "QUENTAR.LGC";
inline constexpr size_t kMostNodes = 100;
inline constexpr size_t kMostMembers = kMostBoards + 1;  // and this one

struct LeagueSettings {
  std::string league;
  std::string board;
  std::vector<LeagueMember> members;
  std::string inbound;
  std::string outbound;
  int zone = 0;
  std::vector<FtnAddress> nodes;
  std::string ansiBulletin;
  std::string plainBulletin;
  std::string mailerConfig;  // empty when not given
  bool importAfterVisit = false;
  bool exportAfterVisit = false;
  int afterVisitMinutes = 5;
  EchoSettings echo;  // the file echo's keys (league/echo_settings.h)
};

// The settings from the file's lines. False with the first fault, naming
// its line and what would be right ("line 4: zone must be a number from 1
// to 32767").
[[nodiscard]] bool ParseLeagueSettings(const std::vector<std::string>& lines,
                                       LeagueSettings& settings,
                                       std::string& why);

// The value of the first "key = value" line for `key`, as the parser
// would read it; empty when there is none. For the key command, which runs
// before the member lines are all there.
std::string LeagueSettingOf(const std::vector<std::string>& lines,
                            const std::string& key);

// The flow file's path without its extension, in a Binkley-style
// outbound: "<outbound>/NNNNnnnn" (net and node as four hex digits each)
// for a node of the default zone, "<outbound>.ZZZ/NNNNnnnn" (the zone in
// three hex digits) for another zone, and "<that>.pnt/0000pppp" for a
// point. ".flo" makes the flow file, ".bsy" the mailer's busy flag.
std::string FlowBase(const LeagueSettings& settings, const FtnAddress& address);

}  // namespace quentar
