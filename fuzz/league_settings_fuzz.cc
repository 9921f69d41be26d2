// The reader of QUENTAR.LGC on any bytes, split into lines as the door
// reads the file. What it takes must be in range: the ids, the member
// keys, the nodes' addresses (their text read back the same), the
// interval, absolute mailer directories.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "league/echo_settings.h"
#include "league/packet.h"
#include "league/settings.h"
#include "league/signing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  quentar::LeagueSettings s;
  std::string why;
  if (!quentar::ParseLeagueSettings(lines, s, why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (!quentar::IsBoardId(s.board) || s.league.empty() ||
      s.league.size() > quentar::kMostLeagueNameBytes ||
      (s.nodes.empty() && s.echo.uplinks.empty()) ||
      s.nodes.size() > quentar::kMostNodes || s.members.empty() ||
      s.members.size() > quentar::kMostMembers || s.inbound[0] != '/' ||
      s.outbound[0] != '/' || s.afterVisitMinutes < 0 ||
      s.afterVisitMinutes > 1440) {
    std::abort();
  }
  // The file echo's keys.
  if (s.echo.uplinks.size() > quentar::kMostUplinks ||
      s.echo.playersPerPacket < quentar::kLeastPlayersPerPacket ||
      s.echo.playersPerPacket > quentar::kMostPlayersPerPacket ||
      (!s.echo.uplinks.empty() &&
       (s.echo.address.zone < 1 || !quentar::IsAreaTag(s.echo.fileEcho))) ||
      (!s.echo.importDir.empty() && s.echo.importDir[0] != '/')) {
    std::abort();
  }
  for (const quentar::Uplink& u : s.echo.uplinks) {
    if (u.password.size() > quentar::kMostTicPasswordBytes ||
        u.password.find_first_of(" \t") != std::string::npos) {
      std::abort();
    }
  }
  for (const quentar::LeagueMember& m : s.members) {
    if (!quentar::IsBoardId(m.id) ||
        m.publicKey.size() != quentar::kPublicKeyBytes) {
      std::abort();
    }
  }
  for (const quentar::FtnAddress& a : s.nodes) {
    quentar::FtnAddress back;
    if (!quentar::ParseFtnAddress(quentar::FtnAddressText(a), back) ||
        quentar::FtnAddressText(back) != quentar::FtnAddressText(a) ||
        a.zone < 1 || a.zone > 32767 || a.point < 0 || a.point > 32767) {
      std::abort();
    }
  }
  return 0;
}
