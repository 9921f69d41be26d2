// The league's ranking into its bulletins, in-process: this board's best
// ten and every other board's ten players (a league of 200 and of 1,000
// boards) ranked into the top ten, the table of boards, and both
// bulletins built. Target: 200 boards at most 50 ms (the figure of a whole
// run, the program started and the files written, comes from
// bench/league_echo_bench.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "league/board_table.h"
#include "league/bulletins.h"
#include "league/packet.h"

namespace {

using quentar::BoardStanding;
using quentar::LeaguePlayer;

std::vector<LeaguePlayer> Players(int board) {
  std::vector<LeaguePlayer> players;
  for (int p = 0; p < 10; ++p) {
    players.push_back(
        {"PLAYER " + std::to_string(board) + "-" + std::to_string(p),
         (board * 37 + p * 1009) % 100000, 20, 5, "12-25-2026"});
  }
  std::sort(players.begin(), players.end(),
            [](const LeaguePlayer& a, const LeaguePlayer& b) {
              return a.score > b.score;
            });
  return players;
}

double RankMillis(int boards) {
  quentar::Standings standings;
  for (int b = 1; b < boards; ++b) {
    BoardStanding s;
    s.id = "B" + std::to_string(b);
    s.name = s.id + " BBS";
    s.stamp = 1800000000 + b;
    s.players = Players(b);
    standings.boards.push_back(s);
  }
  std::sort(standings.boards.begin(), standings.boards.end(),
            [](const BoardStanding& a, const BoardStanding& b) {
              return a.id < b.id;
            });
  const std::vector<LeaguePlayer> own = Players(0);
  std::vector<double> runs;
  size_t bytes = 0;
  for (int i = 0; i < 51; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto rows = quentar::LeagueTopTen("OWN", own, standings);
    const auto table = quentar::BoardTableRows("OWN", own, standings);
    std::string ansi =
        quentar::LeagueAnsiBulletin("Harbour League", rows, "12-25-2026") +
        quentar::BoardTable(table, quentar::AnsiBulletinColours());
    std::string plain =
        quentar::LeaguePlainBulletin("Harbour League", rows, "12-25-2026") +
        quentar::BoardTable(table, quentar::BulletinColours{});
    const auto end = std::chrono::steady_clock::now();
    bytes = ansi.size() + plain.size();
    runs.push_back(
        std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(runs.begin(), runs.end());
  std::printf("  %4d boards: %.3f ms (median of 51; %zu bytes of bulletins)\n",
              boards, runs[runs.size() / 2], bytes);
  return runs[runs.size() / 2];
}

}  // namespace

int main() {
  std::printf(
      "league ranking into the bulletins, in-process (target: 200 "
      "boards <= 50 ms)\n");
  RankMillis(200);
  RankMillis(1000);
  return 0;
}
