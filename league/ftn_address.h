// A mailer's FTN address as the league's settings and TIC files name it:
// read from the sysop's text and written back the same.
#pragma once

#include <string>
#include <string_view>

namespace quentar {

// A mailer's address, zone:net/node.point (point 0 for a node itself).
struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
};

// "Z:N/F" or "Z:N/F.P", each number 0 to 32767 (a zone from 1), with or
// without binkd's "@domain" after it (1 to 20 of A-Z a-z 0-9 - _), which
// is dropped.
[[nodiscard]] bool ParseFtnAddress(const std::string& given,
                                   FtnAddress& address);
std::string FtnAddressText(const FtnAddress& address);

// One number of an address: 1 to 5 digits only, from `low` to 32767. The
// settings read their zone and their minutes with it too.
[[nodiscard]] bool ParseFtnNumber(std::string_view text, int low, int& value);

}  // namespace quentar
