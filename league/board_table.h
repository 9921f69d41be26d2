// The short table of the league's boards that the league bulletins end
// with when QUENTAR.LGC asks for it (board_table = yes): one line a board,
// this one too, best score first (of equal scores in id order):
//
//   BOARD       PLAYERS  BEST SCORE  LAST PACKET
//   HARBOUR          12         900  12-25-2026
//
// PLAYERS counts the players the board's packet carries (its best, as
// many as its `players` setting), this board's own all of them; LAST
// PACKET is the day (UTC) of the board's latest packet, this board's the
// day it last sent one ("-" before then). The lines are as the bulletins'
// own: CP437, ended CR LF, the ANSI bulletin's in its colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "league/packet.h"
#include "records/bulletins.h"

namespace quentar {

struct BoardTableRow {
  std::string id;
  size_t players = 0;
  int64_t best = 0;
  int64_t stamp = 0;  // 0: never
};

std::vector<BoardTableRow> BoardTableRows(const std::string& ownId,
                                          const std::vector<LeaguePlayer>& own,
                                          const Standings& standings);

std::string BoardTable(const std::vector<BoardTableRow>& rows,
                       const BulletinColours& c);

}  // namespace quentar
