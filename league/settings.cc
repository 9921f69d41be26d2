/*
 * Turns the league's "key = value" lines into a LeagueSettings and derives outbound paths from the
 * result. ParseLeagueSettings first walks the lines, filling the struct and stopping at the first
 * fault with its line number; then it checks the struct as a whole, with messages that carry no
 * line number. LeagueSettingOf splits lines with the same Trimmed helper but reports no faults, so
 * it can read a file that is still incomplete. FlowBase relies on the zone and outbound that
 * parsing has filled in.
 */
#include "league/settings.h"

#include <cstdio>
#include <string_view>

#include "league/echo_settings.h"
#include "league/packet.h"
#include "league/signing.h"
#include "text/trim.h"

namespace quentar {
namespace {

constexpr int kMostAfterVisitMinutes = 1440;

// The result is a view into the caller's text, so that text must outlive it. All-blank input gives
// an empty view; without the early return, substr would throw on npos.
std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return WithoutTrailing(text.substr(first), " \t");
}

// `digits` is a least width, not a limit: Hex(5020, 4) is "139c", Hex(1042, 4) is "0412", and a
// larger value simply takes more digits.
std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits,
                static_cast<unsigned>(value));
  return text;
}

}  // namespace

// With outbound "/out" and default zone 2, 2:5020/1042 gives "/out/139c0412", the same node in
// zone 1 gives "/out.001/139c0412", and point 5 of the first adds ".pnt/00000005".
std::string FlowBase(const LeagueSettings& settings, const FtnAddress& a) {
  std::string dir = settings.outbound;
  if (a.zone != settings.zone) dir += "." + Hex(a.zone, 3);
  std::string base = dir + "/" + Hex(a.net, 4) + Hex(a.node, 4);
  if (a.point != 0) base += ".pnt/" + Hex(a.point, 8);
  return base;
}

std::string LeagueSettingOf(const std::vector<std::string>& lines,
                            const std::string& key) {
  for (const std::string& text : lines) {
    std::string_view line = Trimmed(text);
    size_t equals = line.find('=');
    // A line without '=' is passed over here, where the parser would refuse the file. The empty
    // test must come before line[0] is looked at.
    if (line.empty() || line[0] == '#' || equals == std::string_view::npos) {
      continue;
    }
    // The first match wins even when its value is empty, and later lines with the same key go
    // unnoticed.
    if (Trimmed(line.substr(0, equals)) == key) {
      return std::string(Trimmed(line.substr(equals + 1)));
    }
  }
  return "";
}

// On false, `s` keeps whatever was read before the fault, so its contents count only when the
// result is true.
bool ParseLeagueSettings(const std::vector<std::string>& lines,
                         LeagueSettings& s, std::string& why) {
  // Starting from a fresh struct keeps values of an earlier parse from surviving and gives absent
  // optional keys their defaults, such as 5 minutes for afterVisitMinutes.
  s = LeagueSettings{};
  struct Text {
    const char* key;
    std::string* value;
    bool seen;
  };
  // The required text keys. The pointers lead into `s`, so the same table serves to store values
  // in the loop and to find missing ones after it.
  Text texts[] = {{"league", &s.league, false},
                  {"board", &s.board, false},
                  {"inbound", &s.inbound, false},
                  {"outbound", &s.outbound, false},
                  {"ansi_bulletin", &s.ansiBulletin, false},
                  {"plain_bulletin", &s.plainBulletin, false}};
  // These keys need flags of their own because the stored value cannot tell: an interval of 5 or
  // an after_visit of "no" looks just like the default.
  bool zoneSeen = false;
  bool afterSeen = false;
  bool intervalSeen = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    const std::string at = "line " + std::to_string(i + 1) + ": ";
    std::string_view line = Trimmed(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' divides the line; further ones belong to the value.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      why = at + "not a \"key = value\" line";
      return false;
    }
    std::string key(Trimmed(line.substr(0, equals)));
    std::string value(Trimmed(line.substr(equals + 1)));
    bool known = false;
    for (Text& t : texts) {
      if (key != t.key) continue;
      if (t.seen) {
        why = at + key + " is given twice";
        return false;
      }
      // An empty value is accepted at this point: "league =" passes here and is reported after the
      // loop as "league is missing".
      t.seen = known = true;
      *t.value = value;
    }
    if (known) continue;
    if (key == "zone") {
      // The flag is tested first, so a second zone line is refused without touching the stored
      // zone.
      if (zoneSeen || !ParseFtnNumber(value, 1, s.zone)) {
        why = at + "zone must be given once, a number from 1 to 32767";
        return false;
      }
      zoneSeen = true;
    } else if (key == "node") {
      FtnAddress a;
      // The count is tested before the push, so exactly kMostNodes entries fit and the next is
      // refused.
      if (!ParseFtnAddress(value, a) || s.nodes.size() >= kMostNodes) {
        why = at +
              "node must be a mailer's address zone:net/node or "
              "zone:net/node.point such as 2:5020/1042 (binkd's "
              "2:5020/1042@fidonet is taken too; at most " +
              std::to_string(kMostNodes) + " nodes)";
        return false;
      }
      s.nodes.push_back(a);
    } else if (key == "member") {
      LeagueMember m;
      const std::string_view all = value;
      const size_t blank = all.find_first_of(" \t");
      const std::string_view id = all.substr(0, blank);
      // With no blank in the value, the whole of it is the id and the key is empty, which the
      // length test below refuses.
      const std::string_view hex =
          blank == std::string_view::npos ? "" : Trimmed(all.substr(blank));
      // BytesOfHex only sets an upper limit, so the exact length of 64 digits has to be tested
      // separately. The member keeps the key as 32 raw bytes, not as hex.
      if (!IsBoardId(id) || hex.size() != kPublicKeyBytes * 2 ||
          !BytesOfHex(hex, kPublicKeyBytes, m.publicKey) ||
          s.members.size() >= kMostMembers) {
        why = at +
              "member must be a board id and its public key, 64 hex "
              "digits as --league-key prints them (at most " +
              std::to_string(kMostMembers) + " members)";
        return false;
      }
      m.id = std::string(id);
      for (const LeagueMember& other : s.members) {
        if (other.id == m.id) {
          why = at + "member " + m.id + " is given twice";
          return false;
        }
      }
      s.members.push_back(std::move(m));
    } else if (key == "key") {
      why = at +
            "key is no longer used: every board signs with a key of its "
            "own (quentar --league-key), and lists the others' with "
            "member lines";
      return false;
    } else if (key == "mailer_config") {
      // No flag is needed here: an empty value is refused, so a non-empty mailerConfig means the
      // key was already given.
      if (!s.mailerConfig.empty() || value.empty()) {
        why = at + "mailer_config must be given once, a path";
        return false;
      }
      s.mailerConfig = value;
    } else if (key == "after_visit_interval") {
      if (intervalSeen || !ParseFtnNumber(value, 0, s.afterVisitMinutes) ||
          s.afterVisitMinutes > kMostAfterVisitMinutes) {
        why = at +
              "after_visit_interval must be given once, minutes from 0 to " +
              std::to_string(kMostAfterVisitMinutes);
        return false;
      }
      intervalSeen = true;
    } else if (key == "after_visit") {
      if (afterSeen || (value != "no" && value != "import" &&
                        value != "export" && value != "both")) {
        why = at +
              "after_visit must be given once: no, import, export or "
              "both";
        return false;
      }
      afterSeen = true;
      // "both" sets the two flags and "no" clears them.
      s.importAfterVisit = value == "import" || value == "both";
      s.exportAfterVisit = value == "export" || value == "both";
    } else if (ReadEchoSetting(key, value, s.echo, why)) {
      if (!why.empty()) {
        why = at + why;
        return false;
      }
    } else {
      why = at + "\"" + key + "\" is not a league setting";
      return false;
    }
  }
  for (const Text& t : texts) {
    if (!t.seen || t.value->empty()) {
      why = std::string(t.key) + " is missing";
      return false;
    }
  }
  if (!zoneSeen) {
    why = "zone is missing";
    return false;
  }
  if (s.nodes.empty() && s.echo.uplinks.empty()) {
    why =
        "no node or uplink is given: name every other board of the league, "
        "or the hubs of its file echo";
    return false;
  }
  if (!CheckEchoSettings(s.echo, why)) return false;
  if (s.league.size() > kMostLeagueNameBytes) {
    why = "league is longer than " + std::to_string(kMostLeagueNameBytes) +
          " bytes";
    return false;
  }
  if (!IsBoardId(s.board)) {
    why = "board must be 1 to 10 of A-Z, a-z, 0-9, - and _";
    return false;
  }
  for (const std::string* dir : {&s.inbound, &s.outbound}) {
    // The loop over `texts` has already refused empty values, so there is a first character to
    // test.
    if ((*dir)[0] != '/') {
      why =
          "inbound and outbound must be absolute paths (the mailer reads "
          "the flow files' paths as they are)";
      return false;
    }
  }
  // This board's own member line is allowed but does not count: board QHB with only a QHB member
  // is refused, and adding LIGHT satisfies the check.
  bool another = false;
  for (const LeagueMember& m : s.members) another = another || m.id != s.board;
  if (!another) {
    why =
        "no member is given: list every other board of the league with its "
        "public key";
    return false;
  }
  return true;
}

}  // namespace quentar
