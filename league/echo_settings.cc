/*
 * Turns one key and value of the league's settings at a time into fields of EchoSettings, then
 * judges those fields together. ReadEchoSetting stores a good value or puts a message in `why`.
 * CheckEchoSettings has to come after the last line, since an uplink may stand above the address
 * and file_echo it needs. For address, file_echo, import_dir and players no separate record of
 * keys seen is kept: a zone of 0, an empty string or a count of 0 means not given yet.
 */
#include "league/echo_settings.h"

#include <string_view>

namespace quentar {
namespace {

// Printable ASCII, no blank: what a TIC file's fields hold as one word.
bool IsWord(std::string_view text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text) {
    // Bytes above 127 fail whether char is signed (they are negative, so below the blank) or
    // unsigned (above '~').
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

// Relies on `why` being empty on entry: the result is whether it still is, so a stale message
// would read as a repeat.
bool Once(bool& seen, const std::string& key, std::string& why) {
  if (seen) why = key + " is given twice";
  seen = true;
  return why.empty();
}

}  // namespace

bool IsAreaTag(const std::string& tag) { return IsWord(tag, kMostAreaBytes); }

bool ReadEchoSetting(const std::string& key, const std::string& value,
                     EchoSettings& s, std::string& why) {
  // Which keys were seen: a setting starts from fresh EchoSettings, so
  // its defaults tell. The address's zone is never 0 once given.
  why.clear();
  if (key == "address") {
    bool seen = s.address.zone != 0;
    if (!Once(seen, key, why)) return true;
    if (!ParseFtnAddress(value, s.address)) {
      // A failed parse may already have written the zone, as "2:x/1" does, so the address goes
      // back to zone 0, which means not given.
      s.address = {};
      why = "address must be this board's mailer address such as 2:5020/1042";
    }
    return true;
  }
  if (key == "uplink") {
    // Without a blank this is npos, and substr(0, npos) takes the whole value as the address; the
    // password then stays empty.
    const size_t blank = value.find_first_of(" \t");
    Uplink link;
    const std::string address = value.substr(0, blank);
    if (blank != std::string::npos) {
      link.password = value.substr(value.find_first_not_of(" \t", blank));
    }
    if (!ParseFtnAddress(address, link.address) ||
        (blank != std::string::npos &&
         !IsWord(link.password, kMostTicPasswordBytes))) {
      why =
          "uplink must be a hub's address and, after a blank, the TIC "
          "password agreed with it (1 to " +
          std::to_string(kMostTicPasswordBytes) +
          " bytes, no blanks): uplink = 2:5020/100 SECRET";
      return true;
    }
    for (const Uplink& other : s.uplinks) {
      if (FtnAddressText(other.address) == address) {
        why = "uplink " + address + " is given twice";
        return true;
      }
    }
    if (s.uplinks.size() >= kMostUplinks) {
      why = "at most " + std::to_string(kMostUplinks) + " uplinks";
      return true;
    }
    s.uplinks.push_back(link);
    return true;
  }
  if (key == "file_echo") {
    bool seen = !s.fileEcho.empty();
    if (!Once(seen, key, why)) return true;
    if (!IsAreaTag(value)) {
      why = "file_echo must be the echo's area tag, 1 to " +
            std::to_string(kMostAreaBytes) + " printable bytes without blanks";
      return true;
    }
    s.fileEcho = value;
    return true;
  }
  if (key == "import_dir") {
    bool seen = !s.importDir.empty();
    if (!Once(seen, key, why)) return true;
    if (value.empty() || value[0] != '/') {
      why = "import_dir must be an absolute path";
      return true;
    }
    s.importDir = value;
    return true;
  }
  if (key == "board_table") {
    if (value != "yes" && value != "no") {
      why = "board_table must be yes or no";
    } else {
      s.boardTable = value == "yes";
    }
    return true;
  }
  if (key == "players") {
    size_t n = 0;
    // At most 4 digits keep n at 9999 or less, so the sum below can't overflow.
    bool digits = !value.empty() && value.size() <= 4;
    for (char c : value) {
      digits = digits && c >= '0' && c <= '9';
      if (digits) n = n * 10 + static_cast<size_t>(c - '0');
    }
    if (s.playersPerPacket != 0) {
      why = "players is given twice";
    } else if (!digits || n < kLeastPlayersPerPacket ||
               n > kMostPlayersPerPacket) {
      why = "players must be a number from " +
            std::to_string(kLeastPlayersPerPacket) + " to " +
            std::to_string(kMostPlayersPerPacket);
    } else {
      s.playersPerPacket = n;
    }
    return true;
  }
  return false;
}

bool CheckEchoSettings(EchoSettings& s, std::string& why) {
  // The 0 must last until here: filled in sooner, a later players line would be refused as given
  // twice.
  if (s.playersPerPacket == 0) s.playersPerPacket = kLeastPlayersPerPacket;
  if (!s.uplinks.empty() && s.address.zone == 0) {
    why = "uplink needs address, this board's own mailer address";
    return false;
  }
  if (!s.uplinks.empty() && s.fileEcho.empty()) {
    why = "uplink needs file_echo, the area tag the hub gave the league's echo";
    return false;
  }
  return true;
}

}  // namespace quentar
