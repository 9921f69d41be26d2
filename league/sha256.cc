/*
 * Computes SHA-256 over a message held in memory and builds HMAC-SHA256 on top of it. Sha256 hands
 * the complete 64-byte blocks to Compress, which folds each into eight 32-bit state words, then
 * does the same with a padded tail. HmacSha256 runs Sha256 over the padded key and message, then
 * again over the padded key and that first digest. Nothing is kept between calls.
 */
#include "league/sha256.h"

#include <cstddef>

namespace quentar {
namespace {

// One constant a round, used in this order; changing an entry or its place changes the digests.
constexpr std::array<uint32_t, 64> kRounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
    0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
    0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr size_t kBlock = 64;

// `n` must be 1 to 31, since a shift by 32 is undefined; the callers use 2 to 25.
uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Compress(std::array<uint32_t, 8>& h, const unsigned char* block) {
  std::array<uint32_t, 64> w{};
  for (size_t i = 0; i < 16; ++i) {
    // Bytes are joined big-endian whatever the host's order: 61 62 63 80 becomes 0x61626380. The
    // cast comes before the shift because a byte of 0x80 or more would not fit a signed int once
    // shifted by 24.
    w[i] = static_cast<uint32_t>(block[4 * i]) << 24 |
           static_cast<uint32_t>(block[4 * i + 1]) << 16 |
           static_cast<uint32_t>(block[4 * i + 2]) << 8 |
           static_cast<uint32_t>(block[4 * i + 3]);
  }
  // Each word is built from those 2, 7, 15 and 16 places back, so the loop must run upwards. Sums
  // wrap modulo 2^32, as the algorithm requires.
  for (size_t i = 16; i < 64; ++i) {
    uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
  // The eighth working word is called `k` because `h` is already the state.
  uint32_t e = h[4], f = h[5], g = h[6], k = h[7];
  for (size_t i = 0; i < 64; ++i) {
    uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
    uint32_t choice = (e & f) ^ (~e & g);
    uint32_t t1 = k + s1 + choice + kRounds[i] + w[i];
    uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
    uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = s0 + majority;
    // The order matters: each word takes its neighbour's value before that neighbour is
    // overwritten, and `e` needs the old `d`.
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the old state, rather than replacing it, chains this block to the ones before it.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

}  // namespace

Digest Sha256(std::string_view bytes) {
  std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Division rounds down to full blocks: 150 bytes give 128 here and a tail of 22.
  size_t whole = bytes.size() / kBlock * kBlock;
  for (size_t at = 0; at < whole; at += kBlock) Compress(h, data + at);
  // The tail, the 0x80 byte, zeros and the length in bits (big-endian)
  // make one or two last blocks.
  std::array<unsigned char, 2 * kBlock> last{};
  size_t tail = bytes.size() - whole;
  for (size_t i = 0; i < tail; ++i) last[i] = data[whole + i];
  last[tail] = 0x80;
  // The 0x80 byte and the 8-byte length need 9 bytes after the tail: a tail of 55 still fits one
  // block, 56 needs two.
  size_t blocks = tail + 1 + 8 <= kBlock ? 1 : 2;
  uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  for (size_t i = 0; i < 8; ++i) {
    // Written backwards from the end of the last block, lowest byte last: a 3-byte message has 24
    // bits, so byte 63 is 0x18.
    last[blocks * kBlock - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  }
  for (size_t b = 0; b < blocks; ++b) Compress(h, last.data() + b * kBlock);
  Digest out{};
  for (size_t i = 0; i < 8; ++i) {
    for (size_t j = 0; j < 4; ++j) {
      out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
    }
  }
  return out;
}

Digest HmacSha256(std::string_view key, std::string_view message) {
  // The key is brought to exactly 64 bytes: a shorter one is padded with zeros, and a longer one
  // is replaced by its 32-byte digest and then padded.
  std::string block(kBlock, '\0');
  if (key.size() > kBlock) {
    Digest hashed = Sha256(key);
    for (size_t i = 0; i < hashed.size(); ++i) {
      block[i] = static_cast<char>(hashed[i]);
    }
  } else {
    for (size_t i = 0; i < key.size(); ++i) block[i] = key[i];
  }
  std::string inner(kBlock, '\0');
  std::string outer(kBlock, '\0');
  for (size_t i = 0; i < kBlock; ++i) {
    inner[i] = static_cast<char>(block[i] ^ 0x36);
    outer[i] = static_cast<char>(block[i] ^ 0x5c);
  }
  Digest innerDigest = Sha256(inner + std::string(message));
  outer.append(innerDigest.begin(), innerDigest.end());
  return Sha256(outer);
}

std::string DigestHex(const Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // OR keeps a differing bit once it is set, so the loop can run to the end instead of stopping
    // at the first mismatch.
    differ = static_cast<unsigned char>(differ | (a[i] ^ b[i]));
  }
  return differ == 0;
}

}  // namespace quentar
