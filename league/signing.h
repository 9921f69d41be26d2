// The league's cryptography, from libsodium (linked statically): each
// board's Ed25519 key pair and its signatures on packets, and the SHA-256
// checksums that tell a damaged file from a forged one. Keys travel as
// lower-case hex: a public key as 64 digits, a signature as 128.
//
// QUENTAR.KEY, the board's secret key in the door's directory, is
// "QUENTAR-LEAGUE-KEY 1\nseed <64 hex digits>\n": the 32-byte seed the key
// pair is made from. It is made once, mode 0600, by --league-key.
#pragma once

#include <string>
#include <string_view>

namespace quentar {

inline constexpr char kLeagueKeyFile[] = "QUENTAR.KEY";
inline constexpr size_t kPublicKeyBytes = 32;
inline constexpr size_t kSeedBytes = 32;
inline constexpr size_t kSignatureBytes = 64;

// Bytes as lower-case hex pairs, and back: false unless `hex` is exactly
// lower-case pairs of at most `most` bytes.
std::string HexOf(std::string_view bytes);
[[nodiscard]] bool BytesOfHex(std::string_view hex, size_t most,
                              std::string& out);

// SHA-256 of the bytes, as 64 hex digits.
std::string Sha256Hex(std::string_view bytes);

// A new seed from the system's random source.
std::string NewSeed();
// The public key of a seed's key pair (raw bytes).
std::string PublicKeyOf(std::string_view seed);
// The signature (raw bytes) of `message` by the seed's key pair.
std::string Sign(std::string_view seed, std::string_view message);
// True when `signature` is the public key's on `message`.
[[nodiscard]] bool Verify(std::string_view publicKey, std::string_view message,
                          std::string_view signature);

// QUENTAR.KEY's text for a seed, and the seed from it (false when the text
// is not a key file).
std::string KeyFileText(std::string_view seed);
[[nodiscard]] bool SeedOfKeyFile(std::string_view text, std::string& seed);

}  // namespace quentar
