// The league's packet and standings readers on any bytes. The input is
// sealed first (checksum and a member's signature), so the fuzzer reaches
// the field checks behind the signature; the raw input is read too (it
// must be refused unless it happens to be sealed). What is taken must be
// in range, must name the member that signed it, and must encode back to
// the very bytes read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "league/packet.h"
#include "league/signing.h"

namespace {

constexpr char kLeague[] = "Harbour League";
constexpr int64_t kNow = 1800000000;
const std::string kSeed(quentar::kSeedBytes, '\x01');

const std::vector<quentar::LeagueMember>& Members() {
  static const std::vector<quentar::LeagueMember> members = {
      {"HARBOUR", quentar::PublicKeyOf(kSeed)},
      {"LIGHT",
       quentar::PublicKeyOf(std::string(quentar::kSeedBytes, '\x02'))}};
  return members;
}

void CheckTaken(const quentar::BoardStanding& b, const std::string& bytes) {
  if (b.id != "HARBOUR" || b.stamp < 1 ||
      b.stamp > kNow + quentar::kMostStampAhead ||
      b.players.size() > quentar::kMostPlayers) {
    std::abort();
  }
  for (const quentar::LeaguePlayer& p : b.players) {
    if (p.name.empty() || p.name.size() > 50 || p.played < 0 || p.won < 0 ||
        p.score < -2147483648LL || p.score > 2147483647 ||
        p.played > 2147483647 || p.won > 2147483647) {
      std::abort();
    }
  }
  if (quentar::EncodePacket(kLeague, b, kSeed) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::string sealed = body + "sum " + quentar::Sha256Hex(body) +
                             "\nsig " +
                             quentar::HexOf(quentar::Sign(kSeed, body)) + "\n";
  quentar::BoardStanding b;
  std::string why;
  if (quentar::DecodePacket(sealed, kLeague, Members(), kNow, b, why)) {
    CheckTaken(b, sealed);
  }
  if (quentar::DecodePacket(body, kLeague, Members(), kNow, b, why)) {
    CheckTaken(b, body);
  }
  quentar::Standings s;
  const std::string standings = body + "sum " + quentar::Sha256Hex(body) + "\n";
  if (quentar::DecodeStandings(standings, s, why) &&
      quentar::EncodeStandings(s) != standings && !body.empty()) {
    std::abort();
  }
  return 0;
}
