// The top-ten bulletins and the goodbye.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "session/door.h"

namespace quentar {

struct TopTenRow {
  std::string name = "NONE" + std::string(30, ' ');
  std::string lastPlayed = "NEVER     ";
  long totalScore = 0;
  long gamesWon = 0;
};
using TopTen = std::array<TopTenRow, 10>;

// Adds one record to the ranking (ties: the later record ranks higher).
void RankRecord(TopTen& table, const UserRecord& record);
// The two 19-line bulletins, lines ended CR LF.
std::string AnsiBulletin(const TopTen& table, const std::string& today);
std::string PlainBulletin(const TopTen& table, const std::string& today);
// The column of the "Now returning you to" line.
int GoodbyeColumn(const std::string& bbsName);

// Writes both bulletins, offers them, says goodbye and ends the program.
[[noreturn]] void FinishSession(Door& door);

}  // namespace quentar
