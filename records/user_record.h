// The user file QUENTAR.USR: a headerless sequence of 75-byte records,
// numbered from 1, shared by every node of the board.
//
//   offset width field
//        0    50 name        text, padded with blanks
//       50    10 lastPlayed  "MM-DD-YYYY"
//       60     4 totalScore  int32, little-endian
//       64     4 gamesPlayed int32, little-endian
//       68     2 playsToday  int16, little-endian
//       70     4 gamesWon    int32, little-endian
//       74     1 purged      'Y' free slot; any other byte in use
#pragma once

#include <string>
#include <string_view>

#include "session/door.h"

namespace quentar {

inline constexpr size_t kRecordSize = 75;
inline constexpr size_t kNameSize = 50;

std::string EncodeRecord(const UserRecord& record);
UserRecord DecodeRecord(std::string_view bytes);  // exactly 75 bytes
// The caller's name as a record stores it: cut at 50 bytes.
std::string StoredName(std::string_view callerName);
// Not purged, and equal to the caller's name as stored, both upper-cased
// (a to z) and stripped of trailing blanks.
bool NameMatches(const UserRecord& record, std::string_view callerName);
// Days from `from` to `to` (both "MM-DD-YYYY"); false when either is not a
// valid date.
bool DaysBetween(std::string_view from, std::string_view to, long& days);

}  // namespace quentar
