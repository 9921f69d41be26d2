/*
 * Wraps libsodium for hashing, seeds, Ed25519 signatures and their checking, and converts keys to
 * and from text. A seed is the lasting form of a key pair: PublicKeyOf and Sign rebuild the pair
 * from it through KeyPair on each call and wipe the secret half afterwards. Functions that call
 * the library go through Ready first, directly or by way of KeyPair.
 */
#include "league/signing.h"

#include <sodium.h>

#include <cstdlib>

namespace quentar {
namespace {

// Written by KeyFileText and demanded byte for byte by SeedOfKeyFile, so changing it makes
// existing key files unreadable.
constexpr char kKeyHead[] = "QUENTAR-LEAGUE-KEY 1\nseed ";

// libsodium's one-time set-up (it picks its implementations); safe to call
// again. A library that cannot start leaves no safe way to sign.
void Ready() {
  // The static is initialised once, even with several threads. sodium_init returns 1 when it has
  // already run, so only a negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}

const unsigned char* Raw(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

// Upper-case digits give -1 like any other bad character, so a key has just one accepted spelling.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The key pair of a seed: the public key and libsodium's secret key.
void KeyPair(std::string_view seed,
             unsigned char (&pk)[crypto_sign_PUBLICKEYBYTES],
             unsigned char (&sk)[crypto_sign_SECRETKEYBYTES]) {
  Ready();
  // The library takes no length and reads kSeedBytes from the pointer, so callers must pass a seed
  // of exactly that size.
  crypto_sign_seed_keypair(pk, sk, Raw(seed));
}

}  // namespace

// The header states these sizes without including sodium.h; the build stops here if they ever
// differ from the library's.
static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(kSeedBytes == crypto_sign_SEEDBYTES);
static_assert(kSignatureBytes == crypto_sign_BYTES);

std::string HexOf(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // A plain char may be signed, and a byte such as 0xff would then give a negative index.
    auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// Shorter input passes, even empty, so a caller that needs a fixed size must test it. After a bad
// digit, `out` holds the bytes decoded before it.
bool BytesOfHex(std::string_view hex, size_t most, std::string& out) {
  out.clear();
  if (hex.size() % 2 != 0 || hex.size() / 2 > most) return false;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = HexDigit(hex[i]);
    int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
  }
  return true;
}

std::string Sha256Hex(std::string_view bytes) {
  Ready();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, Raw(bytes), bytes.size());
  return HexOf(
      std::string_view(reinterpret_cast<char*>(digest), sizeof digest));
}

std::string NewSeed() {
  Ready();
  std::string seed(kSeedBytes, '\0');
  randombytes_buf(seed.data(), seed.size());
  return seed;
}

std::string PublicKeyOf(std::string_view seed) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  KeyPair(seed, pk, sk);
  // Unlike a plain memset just before return, sodium_memzero is not optimised away.
  sodium_memzero(sk, sizeof sk);
  return std::string(reinterpret_cast<char*>(pk), sizeof pk);
}

std::string Sign(std::string_view seed, std::string_view message) {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  KeyPair(seed, pk, sk);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, Raw(message), message.size(), sk);
  sodium_memzero(sk, sizeof sk);
  return std::string(reinterpret_cast<char*>(signature), sizeof signature);
}

bool Verify(std::string_view publicKey, std::string_view message,
            std::string_view signature) {
  Ready();
  // The sizes are tested first because the library reads fixed lengths from both pointers.
  return publicKey.size() == crypto_sign_PUBLICKEYBYTES &&
         signature.size() == crypto_sign_BYTES &&
         crypto_sign_verify_detached(Raw(signature), Raw(message),
                                     message.size(), Raw(publicKey)) == 0;
}

std::string KeyFileText(std::string_view seed) {
  return kKeyHead + HexOf(seed) + "\n";
}

bool SeedOfKeyFile(std::string_view text, std::string& seed) {
  const std::string_view head = kKeyHead;
  if (text.substr(0, head.size()) != head) return false;
  text.remove_prefix(head.size());
  // One final newline is optional; anything else after the digits, such as '\r', makes the length
  // wrong and the file is refused.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text.size() == kSeedBytes * 2 && BytesOfHex(text, kSeedBytes, seed);
}

}  // namespace quentar
