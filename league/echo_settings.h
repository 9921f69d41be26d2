// The keys of QUENTAR.LGC that make the league ride an FTN file echo
// (league/settings.h reads the file and hands these keys here):
//
//   address = 2:5020/1042        this board's own address (Origin, From and
//                                Path of its TIC files); needed with uplink
//   uplink = 2:5020/100 SECRET   a hub: the packet and its TIC file go to
//                                it, and TIC files from it are taken; the
//                                TIC password agreed with it is optional
//                                (1 to 40 bytes, no blanks); at most
//                                kMostUplinks
//   file_echo = QLEAGUE          the echo's area tag (1 to 60 printable
//                                ASCII bytes, no blanks, any letter case):
//                                needed with uplink
//   import_dir = /srv/files/ql   where the board's own TIC processor files
//                                the echo: its packets are read there (an
//                                absolute path; optional)
//   players = 10                 the best players of this board a packet
//                                carries, from 10 (so every board's top ten
//                                is the same) to 100; 10 when not given
//   board_table = no             yes: the league bulletins end with the
//                                table of boards (league/board_table.h)
//
// A league needs a node or an uplink: the export must go somewhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "league/ftn_address.h"

namespace quentar {

inline constexpr size_t kMostUplinks = 16;
inline constexpr size_t kMostAreaBytes = 60;
inline constexpr size_t kMostTicPasswordBytes = 40;
inline constexpr size_t kLeastPlayersPerPacket = 10;
// So that the standings of a full league stay within what they may hold.
inline constexpr size_t kMostPlayersPerPacket = 100;

// A hub of the league's file echo and the TIC password agreed with it
// (empty: none).
struct Uplink {
  FtnAddress address;
  std::string password;
};

struct EchoSettings {
  FtnAddress address;  // this board's own; zone 0 until given
  std::vector<Uplink> uplinks;
  std::string fileEcho;
  std::string importDir;
  size_t playersPerPacket = 0;  // 0 until read: then 10 when not given
  bool boardTable = false;      // league/board_table.h
};

// True when `key` is one of the echo's keys: its value is then read into
// `s`, and `why` says what is wrong with it (empty when nothing is).
[[nodiscard]] bool ReadEchoSetting(const std::string& key,
                                   const std::string& value, EchoSettings& s,
                                   std::string& why);

// After every line, once the settings have a node or an uplink: the
// echo's keys together, and the defaults of those not given. False and why
// ("uplink needs file_echo, the area tag the hub gave the league's echo").
[[nodiscard]] bool CheckEchoSettings(EchoSettings& s, std::string& why);

// True for an area tag as file_echo takes it; also a TIC file's Area.
bool IsAreaTag(const std::string& tag);

}  // namespace quentar
