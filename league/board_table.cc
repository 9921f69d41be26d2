/*
 * Builds the league's table of boards in two steps: first one row for this board and each
 * standing, sorted by best score, then the rows as CR LF text in the colours given. The rows hold
 * plain numbers, so the ranking is settled before anything is formatted.
 */
#include "league/board_table.h"

#include <algorithm>
#include <cstdio>

#include "league/utc_time.h"

namespace quentar {
namespace {

int64_t Best(const std::vector<LeaguePlayer>& players) {
  int64_t best = 0;
  for (size_t i = 0; i < players.size(); ++i) {
    // The first player sets the start value, so a list of only negative scores gives its true
    // best; an empty list gives 0.
    if (i == 0 || players[i].score > best) best = players[i].score;
  }
  return best;
}

}  // namespace

std::vector<BoardTableRow> BoardTableRows(const std::string& ownId,
                                          const std::vector<LeaguePlayer>& own,
                                          const Standings& standings) {
  std::vector<BoardTableRow> rows;
  // This board has no standing of its own to read, so its row takes the time of its last sent
  // packet.
  rows.push_back({ownId, own.size(), Best(own), standings.sent});
  for (const BoardStanding& b : standings.boards) {
    rows.push_back({b.id, b.players.size(), Best(b.players), b.stamp});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const BoardTableRow& a, const BoardTableRow& b) {
                     // Two boards with 900 each fall through to the id, so "ALPHA" comes before
                     // "HARBOUR".
                     if (a.best != b.best) return a.best > b.best;
                     return a.id < b.id;
                   });
  return rows;
}

std::string BoardTable(const std::vector<BoardTableRow>& rows,
                       const BulletinColours& c) {
  // The leading CR LF ends or spaces off what stands before the table. The date colour is set
  // once, after the heads, and holds for the rows.
  std::string out = "\r\n" + c.heads +
                    " BOARD       PLAYERS  BEST SCORE  LAST PACKET\r\n" +
                    c.date;
  for (const BoardTableRow& row : rows) {
    char line[160];
    // The widths match the heads above. The date's temporary string lives until the call ends, so
    // its c_str() stays valid.
    std::snprintf(line, sizeof line, " %-10s %8zu %11lld  %s\r\n",
                  row.id.c_str(), row.players, static_cast<long long>(row.best),
                  row.stamp > 0 ? UtcDate(row.stamp).c_str() : "-");
    out += line;
  }
  return out;
}

}  // namespace quentar
