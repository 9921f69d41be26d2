// The top-ten high-score bulletins and the goodbye: the last thing the door
// does, at the end of every visit that saves the player.
//
// The bulletins are two CP437 text files of 19 lines, each ended CR LF and
// 78 characters wide on screen: the ANSI bulletin (configuration line 4)
// and the plain one (line 5), the same lines without the colour sequences.
//
//   1      " ┌" + 32 × "─" + " QUENTAR " + 34 × "─" + "┐"
//   2, 6   " │" + 75 blanks + "│"
//   3      "TOP TEN HIGH SCORES!" framed
//   4      24 × "─" under it, framed
//   5      "UPDATED ON: " + today's date, framed
//   7      the column heads NAME, LAST PLAYED, SCORE, HANDS WON
//   8      " │ " + 73 × "▀" + " │"
//   9-18   " │  1  " ... " │ 10  " + the row text + "│"
//   19     " └" + 75 × "─" + "┘"
//
// The row text is 70 characters: the first 30 of the name, 2 blanks, the
// date, 7 blanks, the score padded to 11, the hands won padded to 10. A
// number is written with a blank for its sign (a minus for a negative one),
// so 0 is " 0". A number too long for its column (only a hands-won count of
// ten digits can be: " 1234567890") is shown whole and takes the room it
// needs from the blanks before it, so the columns after it, the line's 78
// characters and the frame stay in place. (Beyond what a 32-bit counter
// holds there is no room left; the numbers are then shown whole and the
// line grows.)
#pragma once

#include <array>
#include <string>
#include <vector>

#include "records/user_record.h"
#include "session/door.h"

namespace quentar {

struct TopTenRow {
  std::string name = "NONE" + std::string(30, ' ');
  std::string lastPlayed = "NEVER     ";
  long totalScore = 0;
  long gamesWon = 0;
};
// Row 0 is the best. All rows start empty.
using TopTen = std::array<TopTenRow, 10>;

// Adds one record of the user file, in file order, to the ranking: a purged
// record ('Y') is skipped; any other goes in above the first row whose score
// is not higher than its own (so of equal scores the later record ranks
// higher, and a score of 0 still goes above the empty rows), pushing the
// last row out.
void RankRecord(TopTen& table, const UserRecord& record);
// The top ten from one pass over an open user file: each record through
// RankRecord, a record whose stored score is below the tenth row's without
// being decoded.
ErrorCode RankUserFile(UserFilePass& pass, TopTen& table);
// The 70 characters of one row, the same in both bulletins.
std::string RowText(const TopTenRow& row);
// The two bulletins, 19 lines ended CR LF, dated `today`.
std::string AnsiBulletin(const TopTen& table, const std::string& today);
std::string PlainBulletin(const TopTen& table, const std::string& today);
// The column of the "Now returning you to" line: 29 minus half (rounded
// down) the length of the board's name without leading and trailing
// blanks; a name of 58 characters or more starts at column 1.
int GoodbyeColumn(const std::string& bbsName);

// The bulletins, at the end of every visit that keeps the player, under the
// error handler kBulletins: one pass over the user file (shared lock) ranks
// the players; the ANSI bulletin, then the plain one, are each written to a
// new file beside its path and renamed over it (a board showing one never
// sees half of it). The lock is held until both are in place, so the
// bulletins renamed last always hold every saved player.
void WriteBulletins(Door& door);

// The goodbye, after the bulletins:
//   1. the offer "Would you like to see the High Scores (Y/N)?" at row 18,
//      column 25, answered with Y, N, y or n - skipped when the caller is
//      gone (carrier, hang-up signal, the sysop's keyboard closed) or the
//      visit ended for inactivity or because the time was used up (the key
//      wait would end the visit again, and for the time without end);
//   2. "\e[0m" and the local text area cleared; the caller gets
//      "\e[0m\e[2J";
//   3. on Y or y: the ANSI bulletin as written (read under kBulletins), line
//      by line with CR LF, then "Press <ANY KEY> to continue..." and a key;
//   4. cleared again as in 2;
//   5. "Thank you for playing QUENTAR!" at row 5, column 25, "Now returning
//      you to " + the board's name + "!" at row 7;
//   6. the port closed.
// The key waits of 1 and 3 may end the visit once more (carrier,
// inactivity, time): the top of the visit then saves again, writes the
// bulletins again and comes back here, without the offer. Nothing waits
// after the goodbye.
void FinishSession(Door& door);

}  // namespace quentar
