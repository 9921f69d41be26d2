/*
 * Reads an FTN address by cutting its text at '@', ':', '/' and '.', and writes one back in its
 * shortest form. ParseFtnAddress finds the cuts and leaves digits and ranges to ParseFtnNumber.
 * Numbers are stored as they are read, so after a false return the caller's variable may be partly
 * changed.
 */
#include "league/ftn_address.h"

#include <string>

namespace quentar {
namespace {

constexpr int kLargestAddressPart = 32767;
constexpr size_t kMostDomainBytes = 20;

}  // namespace

bool ParseFtnNumber(std::string_view text, int low, int& value) {
  // Five digits reach 99999 at most, which fits int; the range is tested after the loop.
  if (text.empty() || text.size() > 5) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  value = n;
  return n >= low && n <= kLargestAddressPart;
}

bool ParseFtnAddress(const std::string& given, FtnAddress& address) {
  // binkd's own form names the domain after '@' ("21:1/200@fidonet"): the
  // domain is the mailer's business, the address is what the door uses.
  std::string text = given;
  if (size_t at = text.find('@'); at != std::string::npos) {
    const std::string domain = text.substr(at + 1);
    if (domain.empty() || domain.size() > kMostDomainBytes ||
        domain.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
            std::string::npos) {
      return false;
    }
    text.resize(at);
  }
  size_t colon = text.find(':');
  size_t slash = text.find('/');
  if (colon == std::string::npos || slash == std::string::npos ||
      slash < colon) {
    return false;
  }
  // Searched from the slash on, so a dot further left fails as a non-digit in the zone or net. In
  // "2:5020/1042.3" the slash is at 6 and the dot at 11: the node is the 11 - 6 - 1 = 4 characters
  // "1042".
  size_t dot = text.find('.', slash);
  std::string_view all = text;
  std::string_view nodePart =
      all.substr(slash + 1, dot == std::string::npos ? std::string::npos
                                                     : dot - slash - 1);
  address.point = 0;
  return ParseFtnNumber(all.substr(0, colon), 1, address.zone) &&
         ParseFtnNumber(all.substr(colon + 1, slash - colon - 1), 0,
                        address.net) &&
         ParseFtnNumber(nodePart, 0, address.node) &&
         (dot == std::string::npos ||
          ParseFtnNumber(all.substr(dot + 1), 0, address.point));
}

std::string FtnAddressText(const FtnAddress& a) {
  std::string text = std::to_string(a.zone) + ":" + std::to_string(a.net) +
                     "/" + std::to_string(a.node);
  // Point 0 is left out, so "2:5020/100.0" comes back as "2:5020/100".
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

}  // namespace quentar
