// The league bulletins: the best ten players of every board of the league,
// in the look of the high-score bulletins (records/bulletins.h): the same
// 19 lines of the same frame and colours, CP437, ended CR LF, 78 wide,
// the ANSI one and the plain one (the same lines without colour).
//
//   1      the frame's top with " QUENTAR "
//   2      the league's name, centred (harmless: text/printable.h)
//   3      "TOP TEN LEAGUE SCORES!" framed, 4 the rule under it
//   5      "UPDATED ON: " + today's date
//   7      the heads NAME, BOARD, LAST PLAYED, SCORE, HANDS WON
//   9-18   the rows: the rank, then records/bulletins.h RowText of a row
//          whose 30-character name field holds the player's name, a blank
//          and the board's id in a column as wide as the longest id shown
//          (5 to 10): a name keeps 24 characters beside ids of up to 5,
//          19 beside an id of 10 (the high-score bulletins show 30)
//
// Rows are ranked by score, higher first, then by hands won, higher first,
// then by board id and by name: every board of the league ranks the same
// players the same way, whichever board's own they are.
#pragma once

#include <string>
#include <vector>

#include "league/packet.h"
#include "records/user_record.h"

namespace quentar {

struct LeagueRow {
  std::string board;  // the board's id
  LeaguePlayer player;
};

// This board's players from one pass over the user file: the records in
// use with a valid date, names without trailing blanks, best first (of
// equal scores the later record first, as the high scores rank them), at
// most kMostPlayers.
Status ReadLeaguePlayers(UserFilePass& pass,
                         std::vector<LeaguePlayer>& players);

// The best ten of this board's players and the other boards' standings.
std::vector<LeagueRow> LeagueTopTen(const std::string& ownId,
                                    const std::vector<LeaguePlayer>& own,
                                    const Standings& standings);

std::string LeagueAnsiBulletin(const std::string& league,
                               const std::vector<LeagueRow>& rows,
                               const std::string& today);
std::string LeaguePlainBulletin(const std::string& league,
                                const std::vector<LeagueRow>& rows,
                                const std::string& today);

}  // namespace quentar
