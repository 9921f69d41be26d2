// SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104), for the league's
// packets: the digest is the packet's checksum, the HMAC with the league's
// shared key shows that a board of the league wrote it. Whole messages in
// memory only: packets are small and bounded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quentar {

using Digest = std::array<uint8_t, 32>;

// The SHA-256 digest of the bytes.
Digest Sha256(std::string_view bytes);
// HMAC-SHA256 of the message under the key (a key longer than the block of
// 64 bytes is hashed first, as RFC 2104 has it).
Digest HmacSha256(std::string_view key, std::string_view message);
// The digest as 64 lower-case hexadecimal digits.
std::string DigestHex(const Digest& digest);
// True when the two texts are equal, in a time that depends only on their
// lengths (a forger learns nothing from how soon a check fails).
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace quentar
