// The top-ten high-score bulletins: the last file work of every visit that
// saves the player, before the goodbye.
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
#include "session/facts.h"
#include "session/errors.h"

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
Status RankUserFile(UserFilePass& pass, TopTen& table);
// The 70 characters of one row, the same in both bulletins.
std::string RowText(const TopTenRow& row);
// The two bulletins, 19 lines ended CR LF, dated `today`.
// The colour sequences of a bulletin in the high-score bulletins' look (the
// league's bulletins wear it too); all empty in a plain one.
struct BulletinColours {
  std::string start, frame, title, heading, date, heads, rule, label;
};
// The ANSI bulletin's colours.
BulletinColours AnsiBulletinColours();

// The 19 lines of a bulletin in this frame, each ended CR LF, as the
// league's bulletins share it: `second` is the inside of line 2 (75
// columns), `title` is centred on line 3 (in the heading's colour), the
// date on line 5, `heads` is the inside of line 7, and the rows of
// `table` are lines 9 to 18.
std::string FramedBulletin(const std::string& second, const std::string& title,
                           const std::string& heads, const TopTen& table,
                           const std::string& today, const BulletinColours& c);
// `text` centred in the frame's 75 columns, in `colour`, then the frame's
// colour again.
std::string CentredInFrame(const std::string& text, const std::string& colour,
                           const BulletinColours& c);
// The first `width` bytes of `text`, padded with blanks to `width`.
std::string FittedText(const std::string& text, size_t width);

std::string AnsiBulletin(const TopTen& table, const std::string& today);
std::string PlainBulletin(const TopTen& table, const std::string& today);

// How many bytes of a file tell whether it is a bulletin.
inline constexpr size_t kBulletinLookBytes = 512;
// True for a file's first bytes (up to kBulletinLookBytes) that a bulletin
// may replace: nothing (an empty file), or a first line as the door's
// bulletins (and the league's, in the same frame) begin it: the frame's
// top-left corner and "QUENTAR".
bool BeginsAsABulletin(std::string_view start);
// What the file at `path` begins with, shown harmless (its first 24
// bytes), when it is a file that is no bulletin (another node's
// configuration named on line 4 by mistake); empty when nothing is there,
// it begins as a bulletin, or it cannot be read (the replace says why).
std::string NoBulletinBeginning(FileSystem& files, const std::string& path);
// The fix for a bulletin path on a file that is no bulletin; `which` names
// the bulletin ("ANSI bulletin (line 4)").
std::string NoBulletinFix(const std::string& which);
// The step that keeps a bulletin path from replacing a file that is no
// bulletin: ok, or error 54 with the path, what it begins with and the fix.
Status MayReplaceWithABulletin(FileSystem& files, const std::string& path,
                               const std::string& which);
// The bulletins, at the end of every visit that keeps the player, under the
// error handler kBulletins: one pass over the user file (shared lock) ranks
// the players; the ANSI bulletin, then the plain one, are each written to a
// new file beside its path and renamed over it (a board showing one never
// sees half of it), unless what is there is no bulletin
// (MayReplaceWithABulletin: error 54, nothing replaced). The lock is held until
// both are in place, so the bulletins renamed last always hold every saved
// player.
void WriteBulletins(FileWork work, const Config& config);

// The ANSI bulletin's lines as written (configuration line 4), read under
// the error handler kBulletins, for the goodbye to show.
std::vector<std::string> ReadAnsiBulletin(FileWork work, const Config& config);

}  // namespace quentar
