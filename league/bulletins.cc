#include "league/bulletins.h"

#include <algorithm>

#include "records/bulletins.h"
#include "text/printable.h"
#include "text/trim.h"

namespace quentar {
namespace {

// The high-score row's name field: the player's name, a blank and the
// board's id in a column as wide as the longest id shown (at least the
// heading's 5), so that a name keeps 19 to 24 characters.
constexpr size_t kNameField = 30;
constexpr size_t kLeastBoardWidth = 5;

std::string Blanks(size_t n) { return std::string(n, ' '); }

// The league's own lines 2, 3 and 7, and its rows.
std::string Bulletin(const std::string& league,
                     const std::vector<LeagueRow>& rows,
                     const std::string& today, const BulletinColours& c) {
  TopTen table;
  size_t boardWidth = kLeastBoardWidth;
  for (size_t r = 0; r < rows.size() && r < table.size(); ++r) {
    boardWidth =
        std::max(boardWidth, std::min(rows[r].board.size(), kMostIdBytes));
  }
  const size_t nameWidth = kNameField - 1 - boardWidth;
  for (size_t r = 0; r < rows.size() && r < table.size(); ++r) {
    const LeagueRow& l = rows[r];
    table[r].name = FittedText(PrintableText(l.player.name), nameWidth) + " " +
                    FittedText(l.board, boardWidth);
    table[r].lastPlayed = l.player.lastPlayed;
    table[r].totalScore = static_cast<long>(l.player.score);
    table[r].gamesWon = static_cast<long>(l.player.won);
  }
  return FramedBulletin(
      CentredInFrame(PrintableText(league.substr(0, kMostLeagueNameBytes)),
                     c.title, c),
      "TOP TEN LEAGUE SCORES!",
      Blanks(5) + c.heads + "NAME" + Blanks(nameWidth + 1 - 4) + "BOARD" +
          Blanks(boardWidth + 2 - 5) + "LAST PLAYED" + Blanks(7) + "SCORE" +
          Blanks(4) + "HANDS WON" + Blanks(2) + c.frame,
      table, today, c);
}

}  // namespace

Status ReadLeaguePlayers(UserFilePass& pass,
                         std::vector<LeaguePlayer>& players) {
  players.clear();
  int64_t stoppedAt = 0;
  Status s = ScanRecords(
      pass,
      [&](int64_t, std::string_view bytes) {
        if (bytes[kPurgedOffset] == 'Y') return false;
        UserRecord record = DecodeRecord(bytes);
        long days = 0;
        std::string name(WithoutTrailing(record.name));
        if (name.empty() ||
            !DaysBetween(record.lastPlayed, record.lastPlayed, days)) {
          return false;  // no receiver would take it
        }
        players.push_back({name, record.totalScore, record.gamesPlayed,
                           record.gamesWon, record.lastPlayed});
        return false;
      },
      stoppedAt);
  if (!s.ok()) return s;
  // Later records first among equal scores, as the high scores rank them.
  std::reverse(players.begin(), players.end());
  std::stable_sort(players.begin(), players.end(),
                   [](const LeaguePlayer& a, const LeaguePlayer& b) {
                     return a.score > b.score;
                   });
  if (players.size() > kMostPlayers) players.resize(kMostPlayers);
  return Status();
}

std::vector<LeagueRow> LeagueTopTen(const std::string& ownId,
                                    const std::vector<LeaguePlayer>& own,
                                    const Standings& standings) {
  std::vector<LeagueRow> rows;
  size_t all = own.size();
  for (const BoardStanding& b : standings.boards) all += b.players.size();
  rows.reserve(all);
  for (const LeaguePlayer& p : own) rows.push_back({ownId, p});
  for (const BoardStanding& b : standings.boards) {
    if (b.id == ownId) continue;
    for (const LeaguePlayer& p : b.players) rows.push_back({b.id, p});
  }
  // One order every board shares, whoever's players they are: score, then
  // hands won (higher first), then board id and name (byte order).
  std::sort(rows.begin(), rows.end(),
            [](const LeagueRow& a, const LeagueRow& b) {
              if (a.player.score != b.player.score) {
                return a.player.score > b.player.score;
              }
              if (a.player.won != b.player.won) {
                return a.player.won > b.player.won;
              }
              if (a.board != b.board) return a.board < b.board;
              return a.player.name < b.player.name;
            });
  if (rows.size() > 10) rows.resize(10);
  return rows;
}

std::string LeagueAnsiBulletin(const std::string& league,
                               const std::vector<LeagueRow>& rows,
                               const std::string& today) {
  return Bulletin(league, rows, today, AnsiBulletinColours());
}

std::string LeaguePlainBulletin(const std::string& league,
                                const std::vector<LeagueRow>& rows,
                                const std::string& today) {
  return Bulletin(league, rows, today, BulletinColours{});
}

}  // namespace quentar
