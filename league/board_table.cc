#include "league/board_table.h"

#include <algorithm>
#include <cstdio>

namespace quentar {
namespace {

int64_t Best(const std::vector<LeaguePlayer>& players) {
  int64_t best = 0;
  for (size_t i = 0; i < players.size(); ++i) {
    if (i == 0 || players[i].score > best) best = players[i].score;
  }
  return best;
}

}  // namespace

std::vector<BoardTableRow> BoardTableRows(const std::string& ownId,
                                          const std::vector<LeaguePlayer>& own,
                                          const Standings& standings) {
  std::vector<BoardTableRow> rows;
  rows.push_back({ownId, own.size(), Best(own), standings.sent});
  for (const BoardStanding& b : standings.boards) {
    rows.push_back({b.id, b.players.size(), Best(b.players), b.stamp});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const BoardTableRow& a, const BoardTableRow& b) {
                     if (a.best != b.best) return a.best > b.best;
                     return a.id < b.id;
                   });
  return rows;
}

std::string UtcDate(int64_t seconds) {
  // Days to a civil date (the proleptic Gregorian calendar), in 64 bits.
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[96];
  std::snprintf(text, sizeof text, "%02lld-%02lld-%04lld",
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(year));
  return text;
}

std::string BoardTable(const std::vector<BoardTableRow>& rows,
                       const BulletinColours& c) {
  std::string out = "\r\n" + c.heads +
                    " BOARD       PLAYERS  BEST SCORE  LAST PACKET\r\n" +
                    c.date;
  for (const BoardTableRow& row : rows) {
    char line[160];
    std::snprintf(line, sizeof line, " %-10s %8zu %11lld  %s\r\n",
                  row.id.c_str(), row.players,
                  static_cast<long long>(row.best),
                  row.stamp > 0 ? UtcDate(row.stamp).c_str() : "-");
    out += line;
  }
  return out;
}

}  // namespace quentar
