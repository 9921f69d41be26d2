/*
 * Writes and reads two line-based texts: the signed packet that carries one board's standing, and
 * the standings file that gathers those of many boards. A packet's body is closed by a SHA-256
 * line and a signature line, both made over the body alone; the standings file has the checksum
 * only. DecodePacket peels these seals off, finds the board's key among the members and checks the
 * signature before it reads the rest. MergeStanding puts a decoded standing into a list kept
 * sorted by board id, and DecodeStandings demands that same order.
 */
#include "league/packet.h"

#include <algorithm>

#include "records/user_record.h"
#include "league/signing.h"

namespace quentar {
namespace {

constexpr char kPacketHead[] = "QUENTAR-LEAGUE-PACKET 2";
constexpr char kStandingsHead[] = "QUENTAR-LEAGUE-STANDINGS 1";
constexpr int64_t kLargestCounter = 2147483647;
constexpr int64_t kSmallestScore = -2147483647 - 1;
// Stamps beyond this are no clock's (the year 36812).
constexpr int64_t kLargestStamp = int64_t{1} << 40;

std::string Hex(std::string_view bytes) { return HexOf(bytes); }

// Lower-case hex pairs only, of 0 to `most` bytes.
bool FromHex(std::string_view hex, size_t most, std::string& out) {
  return BytesOfHex(hex, most, out);
}

// Plain decimal as the door writes it: an optional '-' and 1 to 11 digits
// without a leading zero ("0" itself, never "-0"), within [low, high].
bool Decimal(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // Eleven digits stay far below the int64_t limit, so the loop needs no overflow test.
  if (text.empty() || text.size() > 11) return false;
  if (text[0] == '0' && (text.size() > 1 || negative)) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  value = negative ? -n : n;
  return value >= low && value <= high;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  // The <= keeps a last empty field: "name " gives "name" and "", which is how an empty board name
  // is read back. Two blanks in a row also give an empty field, so loose spacing changes the field
  // count and the line is refused.
  while (at <= line.size()) {
    size_t blank = line.find(' ', at);
    if (blank == std::string_view::npos) blank = line.size();
    fields.push_back(line.substr(at, blank - at));
    at = blank + 1;
  }
  return fields;
}

// The text's LF-ended lines; false when the last one has no LF.
bool Lines(std::string_view text, std::vector<std::string_view>& lines) {
  lines.clear();
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return true;
}

// The name goes in hex so that a blank or LF in it can't split the line.
std::string PlayerFields(const LeaguePlayer& p) {
  return Hex(p.name) + " " + std::to_string(p.score) + " " +
         std::to_string(p.played) + " " + std::to_string(p.won) + " " +
         p.lastPlayed;
}

// The four fields after the name's: score, played, won, date.
bool ReadPlayer(const std::vector<std::string_view>& f, size_t at,
                LeaguePlayer& p) {
  long days = 0;
  // `at` is where the name stands: 1 in a packet's line (6 fields in all), 2 in the standings
  // file, where the board id comes first (7 fields). DaysBetween gets the same date twice because
  // only its verdict on the date counts; the comma expression stores the date once the rest has
  // passed.
  return f.size() == at + 5 && FromHex(f[at], kMostPlayerNameBytes, p.name) &&
         !p.name.empty() &&
         Decimal(f[at + 1], kSmallestScore, kLargestCounter, p.score) &&
         Decimal(f[at + 2], 0, kLargestCounter, p.played) &&
         Decimal(f[at + 3], 0, kLargestCounter, p.won) &&
         DaysBetween(f[at + 4], f[at + 4], days) &&
         (p.lastPlayed = std::string(f[at + 4]), true);
}

// Splits off the trailing "<word> <`digits` hex digits>" line.
bool TakeSeal(std::string_view& text, std::string_view word, size_t digits,
              std::string& hex) {
  if (text.empty() || text.back() != '\n') return false;
  // Starts before the final LF to find the one that ends the line above. For a text of a single
  // LF, size() - 2 wraps to npos; the search then finds that LF, the line comes out empty and is
  // refused.
  size_t start = text.rfind('\n', text.size() - 2);
  start = start == std::string_view::npos ? 0 : start + 1;
  std::string_view line = text.substr(start, text.size() - 1 - start);
  std::vector<std::string_view> f = Fields(line);
  if (f.size() != 2 || f[0] != word || f[1].size() != digits) return false;
  hex = std::string(f[1]);
  text = text.substr(0, start);
  return true;
}

}  // namespace

bool IsBoardId(std::string_view id) {
  // No blank or LF can pass, so an id is written into lines as it is, without hex.
  return !id.empty() && id.size() <= kMostIdBytes &&
         std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

std::string EncodePacket(const std::string& league,
                         const BoardStanding& standing, std::string_view seed) {
  std::string body = std::string(kPacketHead) + "\n";
  body += "league " + Hex(league) + "\n";
  body += "board " + standing.id + "\n";
  body += "name " + Hex(standing.name) + "\n";
  body += "stamp " + std::to_string(standing.stamp) + "\n";
  for (const LeaguePlayer& p : standing.players) {
    body += "player " + PlayerFields(p) + "\n";
  }
  body += "end " + std::to_string(standing.players.size()) + "\n";
  return body + "sum " + Sha256Hex(body) + "\nsig " + HexOf(Sign(seed, body)) +
         "\n";
}

bool DecodePacket(std::string_view bytes, const std::string& league,
                  const std::vector<LeagueMember>& members, int64_t now,
                  BoardStanding& standing, std::string& why) {
  standing = BoardStanding{};
  if (bytes.size() > kMostPacketBytes) {
    why = "it is larger than " + std::to_string(kMostPacketBytes) + " bytes";
    return false;
  }
  std::string_view body = bytes;
  std::string sigHex, sum, signature;
  // The seals come off in the reverse of the order EncodePacket adds them. Each call shortens
  // `body`, so after both it is again the exact text that was hashed and signed, its last LF
  // included.
  if (!TakeSeal(body, "sig", kSignatureBytes * 2, sigHex) ||
      !TakeSeal(body, "sum", 64, sum) ||
      !FromHex(sigHex, kSignatureBytes, signature)) {
    why = "it is not a league packet of version 2, or it is cut short";
    return false;
  }
  // The sum needs no key: it tells a damaged packet from one signed with the wrong key, which
  // Verify alone would report alike.
  if (sum != Sha256Hex(body)) {
    why = "the checksum does not match: the packet is damaged";
    return false;
  }
  std::vector<std::string_view> lines;
  std::string name;
  int64_t count = -1;
  // Six lines are the least: head, league, board, name, stamp and end. This also keeps the fixed
  // indexes and last - 5 below in range.
  if (!Lines(body, lines) || lines.size() < 6 || lines[0] != kPacketHead) {
    why = "its format is not version 2";
    return false;
  }
  // The board it speaks for, and that board's key, before anything else
  // of it is believed.
  std::vector<std::string_view> board = Fields(lines[2]);
  if (board.size() != 2 || board[0] != "board" || !IsBoardId(board[1])) {
    why = "its board id is not valid";
    return false;
  }
  standing.id = std::string(board[1]);
  auto member =
      std::find_if(members.begin(), members.end(),
                   [&](const LeagueMember& m) { return m.id == standing.id; });
  if (member == members.end()) {
    why = "it names board " + standing.id +
          ", which is not a member in QUENTAR.LGC";
    standing = BoardStanding{};
    return false;
  }
  if (!Verify(member->publicKey, body, signature)) {
    why = "it is not signed with board " + standing.id + "'s key";
    standing = BoardStanding{};
    return false;
  }
  std::vector<std::string_view> f;
  auto field = [&](size_t i, std::string_view word) {
    f = Fields(lines[i]);
    return f.size() == 2 && f[0] == word;
  };
  // From here on a refusal leaves `standing` partly filled: its id has passed the signature check,
  // but later fields may be unread.
  if (!field(1, "league") || !FromHex(f[1], kMostLeagueNameBytes, name)) {
    why = "its league line is not valid";
    return false;
  }
  // The signature shows which board wrote the packet, not for which league, so the name is
  // compared as well.
  if (name != league) {
    why = "it belongs to another league";
    return false;
  }
  if (!field(3, "name") || !FromHex(f[1], kMostBoardNameBytes, standing.name)) {
    why = "its board name is not valid";
    return false;
  }
  if (!field(4, "stamp") || !Decimal(f[1], 1, kLargestStamp, standing.stamp)) {
    why = "its stamp is not valid";
    return false;
  }
  // MergeStanding takes only a newer stamp, so one far in the future would shut out the board's
  // later packets until its clock caught up.
  if (standing.stamp > now + kMostStampAhead) {
    why = "its stamp is " + std::to_string(standing.stamp - now) +
          " seconds ahead of this board's clock (at most " +
          std::to_string(kMostStampAhead) +
          " are taken): one of the two clocks is wrong";
    return false;
  }
  // Players fill indexes 5 to last - 1. With 10 players there are 16 lines, last is 15 and the end
  // line must say 15 - 5 = 10.
  const size_t last = lines.size() - 1;
  if (last - 5 > kMostPlayers || !field(last, "end") ||
      !Decimal(f[1], 0, static_cast<int64_t>(kMostPlayers), count) ||
      static_cast<size_t>(count) != last - 5) {
    why = "its player count is not valid";
    return false;
  }
  for (size_t i = 5; i < last; ++i) {
    f = Fields(lines[i]);
    LeaguePlayer p;
    if (f.empty() || f[0] != "player" || !ReadPlayer(f, 1, p)) {
      why = "its line " + std::to_string(i + 1) + " is not a valid player";
      return false;
    }
    standing.players.push_back(std::move(p));
  }
  return true;
}

Merge MergeStanding(Standings& standings, const BoardStanding& standing) {
  // The search relies on the boards being sorted by id, and inserting at the place found keeps
  // them so.
  auto at = std::lower_bound(
      standings.boards.begin(), standings.boards.end(), standing.id,
      [](const BoardStanding& b, const std::string& id) { return b.id < id; });
  if (at != standings.boards.end() && at->id == standing.id) {
    // A newer standing replaces the old one whole, so players missing from it are dropped, not
    // merged.
    if (at->stamp >= standing.stamp) return Merge::kNotNewer;
    *at = standing;
    return Merge::kTaken;
  }
  // Only a new board meets this limit; one already listed was dealt with above.
  if (standings.boards.size() >= kMostBoards) return Merge::kFull;
  standings.boards.insert(at, standing);
  return Merge::kTaken;
}

std::string EncodeStandings(const Standings& standings) {
  std::string body = std::string(kStandingsHead) + "\n";
  body += "sent " + std::to_string(standings.sent) + "\n";
  for (const BoardStanding& b : standings.boards) {
    body += "board " + b.id + " " + std::to_string(b.stamp) + " " +
            Hex(b.name) + "\n";
    for (const LeaguePlayer& p : b.players) {
      body += "player " + b.id + " " + PlayerFields(p) + "\n";
    }
  }
  return body + "sum " + Sha256Hex(body) + "\n";
}

bool DecodeStandings(std::string_view bytes, Standings& standings,
                     std::string& why) {
  standings = Standings{};
  // No bytes at all count as valid standings without boards, not as damage.
  if (bytes.empty()) return true;
  std::string_view body = bytes;
  std::string sum;
  std::vector<std::string_view> lines;
  if (!TakeSeal(body, "sum", 64, sum) || sum != Sha256Hex(body) ||
      !Lines(body, lines) || lines.size() < 2 || lines[0] != kStandingsHead) {
    why = "it is damaged (its checksum does not match) or not version 1";
    return false;
  }
  std::vector<std::string_view> f = Fields(lines[1]);
  if (f.size() != 2 || f[0] != "sent" ||
      !Decimal(f[1], 0, kLargestStamp, standings.sent)) {
    why = "its line 2 is not valid";
    return false;
  }
  for (size_t i = 2; i < lines.size(); ++i) {
    f = Fields(lines[i]);
    bool ok = false;
    // Ids must rise strictly, which rules out a board given twice and gives MergeStanding the
    // order its search needs.
    if (f.size() == 4 && f[0] == "board" && IsBoardId(f[1]) &&
        (standings.boards.empty() || standings.boards.back().id < f[1]) &&
        standings.boards.size() < kMostBoards) {
      BoardStanding b;
      b.id = std::string(f[1]);
      ok = Decimal(f[2], 1, kLargestStamp, b.stamp) &&
           FromHex(f[3], kMostBoardNameBytes, b.name);
      // Added even when ok is false, since a failed line clears all the standings below.
      standings.boards.push_back(std::move(b));
    } else if (f.size() == 7 && f[0] == "player" && !standings.boards.empty() &&
               standings.boards.back().id == f[1] &&
               standings.boards.back().players.size() < kMostPlayers) {
      LeaguePlayer p;
      ok = ReadPlayer(f, 2, p);
      standings.boards.back().players.push_back(std::move(p));
    }
    if (!ok) {
      why = "its line " + std::to_string(i + 1) + " is not valid";
      standings = Standings{};
      return false;
    }
  }
  return true;
}

}  // namespace quentar
