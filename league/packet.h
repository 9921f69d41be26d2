// The league's data: each board's standing, the packet a board sends the
// others, and the standings file QUENTAR.LGS that holds the latest packet
// of every other board. Pure text work: nothing here touches a file.
//
// A packet is text of LF-ended lines, at most kMostPacketBytes:
//
//   QUENTAR-LEAGUE-PACKET 2                     the format and its version
//   league <hex>                                the league's name
//   board <id>                                  the sending board's id
//   name <hex>                                  the sending board's name
//   stamp <seconds>                             when it was made (Unix time)
//   player <hex> <score> <played> <won> <date>  one line a player
//   end <count>                                 how many player lines
//   sum <64 hex digits>                         SHA-256 of the lines above
//   sig <128 hex digits>                        the sending board's Ed25519
//                                               signature of the lines
//                                               above "sum"
//
// Names are CP437 bytes written as lower-case hex pairs, so no byte of a
// name can end a line or split a field. An id is 1 to kMostIdBytes of
// A-Z a-z 0-9 '-' '_'. Every number must be plain decimal (an optional
// '-' and 1 to 11 digits) within its range: a score within a 32-bit
// counter, games played and won from 0 to 2147483647, a date a valid
// MM-DD-YYYY, the stamp from 1 to the reader's clock plus kMostStampAhead.
// A packet holds at most kMostPlayers players (a board sends its best).
//
// The checksum tells a damaged packet from a forged one in the log; only
// the signature decides whether it is taken: it must be the key that the
// reader's member list gives for the board the packet names, so no member
// can speak for another. Version 1 (one key shared by the league) is not
// read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quentar {

inline constexpr size_t kMostPacketBytes = size_t{160} * 1024;
inline constexpr size_t kMostPlayers = 1000;
inline constexpr size_t kMostIdBytes = 10;
inline constexpr size_t kMostLeagueNameBytes = 40;
inline constexpr size_t kMostBoardNameBytes = 40;
inline constexpr size_t kMostPlayerNameBytes = 50;
// Boards the standings file keeps at most, this board not counted.
inline constexpr size_t kMostBoards = 1000;
// How far ahead of the reader's clock a stamp may be: clocks a few
// minutes apart still trade, and a stamp far ahead cannot hold off the
// board's real packets as "not newer" for long.
inline constexpr int64_t kMostStampAhead = 300;

struct LeaguePlayer {
  std::string name;  // CP437, trailing blanks removed, 1 to 50 bytes
  int64_t score = 0;
  int64_t played = 0;
  int64_t won = 0;
  std::string lastPlayed;  // MM-DD-YYYY
};

struct BoardStanding {
  std::string id;
  std::string name;  // CP437
  int64_t stamp = 0;
  std::vector<LeaguePlayer> players;  // best first, as sent
};

// A member board of the league, as QUENTAR.LGC lists it.
struct LeagueMember {
  std::string id;
  std::string publicKey;  // raw, kPublicKeyBytes (league/signing.h)
};

// True for a valid board id (see above).
bool IsBoardId(std::string_view id);

// The packet's bytes for a standing, signed with the board's seed
// (league/signing.h).
std::string EncodePacket(const std::string& league,
                         const BoardStanding& standing, std::string_view seed);

// Reads a packet. True and the standing when it is whole, belongs to
// `league`, names a board of `members` and carries that board's
// signature, and every field is in range (`now`: the reader's clock, for
// the stamp); else false and why, one line for the log ("the checksum
// does not match: the packet is damaged").
[[nodiscard]] bool DecodePacket(std::string_view bytes,
                                const std::string& league,
                                const std::vector<LeagueMember>& members,
                                int64_t now, BoardStanding& standing,
                                std::string& why);

// The standings file: the last stamp this board sent, and every other
// board's latest standing, in id order.
struct Standings {
  int64_t sent = 0;
  std::vector<BoardStanding> boards;
};

// What a packet did to the standings.
enum class Merge {
  kTaken,     // the board's entries replaced (or a new board added)
  kNotNewer,  // the standings hold this stamp of the board or a later one
  kFull,      // a new board, but kMostBoards are there already
};
// One board's packet replaces only that board's entries, and only when its
// stamp is later than theirs.
Merge MergeStanding(Standings& standings, const BoardStanding& standing);

// QUENTAR.LGS: "QUENTAR-LEAGUE-STANDINGS 1", "sent <stamp>", for each
// board "board <id> <stamp> <hex name>" and its "player <id> <hex> <score>
// <played> <won> <date>" lines, then "sum <SHA-256 of the lines above>".
std::string EncodeStandings(const Standings& standings);
// An empty text is empty standings (no file yet). False and why for a file
// that is not whole or not in range: it is never half-used.
[[nodiscard]] bool DecodeStandings(std::string_view bytes, Standings& standings,
                                   std::string& why);

}  // namespace quentar
