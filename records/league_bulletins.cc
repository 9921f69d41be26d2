/*
 * Reads the players of the user file, merges them with the other boards' standings into a top ten,
 * and draws that as a framed text bulletin. ReadLeaguePlayers yields a list in the form
 * LeagueTopTen takes as `own`; its rows then go to LeagueAnsiBulletin or LeaguePlainBulletin.
 * Those two share one layout and differ only in the colours they pass. Both sorts are stable, so
 * the order in which entries are gathered decides ties.
 */
#include "records/league_bulletins.h"

#include <algorithm>

#include "records/bulletins.h"
#include "text/printable.h"
#include "text/trim.h"

namespace quentar {
namespace {

// The frame characters are single bytes because the layout counts bytes as columns; a multi-byte
// form would push the right border out of line.
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kUpperHalf = '\xDF';
// The pieces of each frame line must add up to this width: the top line is 32 + 1 + 8 + 34 = 75.
constexpr size_t kInner = 75;
constexpr size_t kNameWidth = 19;

std::string Blanks(size_t n) { return std::string(n, ' '); }
std::string Line(size_t n) { return std::string(n, kHorizontal); }

// Cuts or pads to exactly `width` bytes: "Ann" at width 5 becomes "Ann" and two blanks.
std::string Fitted(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

using Colours = BulletinColours;

// `text` centred in the frame's 75 columns, in `colour`.
std::string Centred(const std::string& text, const std::string& colour,
                    const Colours& c) {
  // An odd blank goes to the right: 22 bytes of text leave 53, so 26 before and 27 after. The text
  // may not exceed 75 bytes, since the unsigned subtraction would wrap. `colour` is left out of
  // the sum because it takes no column.
  size_t left = (kInner - text.size()) / 2;
  return Blanks(left) + colour + text + Blanks(kInner - left - text.size()) +
         c.frame;
}

std::string Bulletin(const std::string& league,
                     const std::vector<LeagueRow>& rows,
                     const std::string& today, const Colours& c) {
  const std::string v(1, kVertical);
  const std::string open = " " + v;
  std::string out;
  auto line = [&](const std::string& text) { out += text + kLineEnd; };
  line(" " + c.start + kTopLeft + Line(32) + " " + c.title + "QUENTAR " +
       c.frame + Line(34) + kTopRight);
  line(open +
       Centred(PrintableText(league.substr(0, kMostLeagueNameBytes)), c.title,
               c) +
       v);
  line(open + Centred("TOP TEN LEAGUE SCORES!", c.heading, c) + v);
  line(open + Blanks(25) + Line(24) + Blanks(26) + v);
  line(open + Centred("UPDATED ON: " + Fitted(today, 10), c.date, c) + v);
  line(open + Blanks(kInner) + v);
  line(open + Blanks(5) + c.heads + "NAME" + Blanks(16) + "BOARD" + Blanks(7) +
       "LAST PLAYED" + Blanks(7) + "SCORE" + Blanks(4) + "HANDS WON" +
       Blanks(2) + c.frame + v);
  line(open + " " + c.rule + std::string(73, kUpperHalf) + " " + c.frame + v);
  // Ten ranks are drawn even with fewer rows; the rest come from a default TopTenRow, which keeps
  // the frame's height the same.
  for (size_t r = 1; r <= 10; ++r) {
    TopTenRow row;
    if (r <= rows.size()) {
      const LeagueRow& l = rows[r - 1];
      // Name and board share the row's name field: 19 columns and a blank bring the board to
      // column 20, where the heading has BOARD after "NAME" and 16 blanks.
      row.name = Fitted(PrintableText(l.player.name), kNameWidth) + " " +
                 Fitted(l.board, kMostIdBytes);
      row.lastPlayed = l.player.lastPlayed;
      row.totalScore = static_cast<long>(l.player.score);
      row.gamesWon = static_cast<long>(l.player.won);
    }
    // Rank 10 gets one leading blank less, so the rank part takes 5 columns for each row and
    // leaves 70 for RowText.
    line(open + (r < 10 ? "  " : " ") + c.label + std::to_string(r) + "  " +
         RowText(row) + c.frame + v);
  }
  line(" " + std::string(1, kBottomLeft) + Line(kInner) + kBottomRight);
  return out;
}

}  // namespace

// The callback returns false for each record, so the scan runs to the end and stoppedAt goes
// unused. On an error `players` may hold a partial, unsorted list.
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
        // Comparing the date with itself only tests whether it is valid; the day count is ignored.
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
  // The sort must be stable to keep the reversed order: records 1, 2 and 3 with scores 50, 80 and
  // 50 come out as 2, 3, 1.
  std::stable_sort(players.begin(), players.end(),
                   [](const LeaguePlayer& a, const LeaguePlayer& b) {
                     return a.score > b.score;
                   });
  if (players.size() > kMostPlayers) players.resize(kMostPlayers);
  return Status();
}

// Own players are added first, then the boards in the order of the standings, so among equal
// scores the own board's player stands first.
std::vector<LeagueRow> LeagueTopTen(const std::string& ownId,
                                    const std::vector<LeaguePlayer>& own,
                                    const Standings& standings) {
  std::vector<LeagueRow> rows;
  size_t all = own.size();
  for (const BoardStanding& b : standings.boards) all += b.players.size();
  rows.reserve(all);
  for (const LeaguePlayer& p : own) rows.push_back({ownId, p});
  for (const BoardStanding& b : standings.boards) {
    // The own board's players come from `own`; taking its standing as well would list them twice.
    if (b.id == ownId) continue;
    for (const LeaguePlayer& p : b.players) rows.push_back({b.id, p});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LeagueRow& a, const LeagueRow& b) {
                     return a.player.score > b.player.score;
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
  return Bulletin(league, rows, today, Colours{});
}

}  // namespace quentar
