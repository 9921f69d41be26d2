// SHA-256 against the examples of FIPS 180-2 (and the empty message), at
// every length around the padding's block boundary, and HMAC-SHA256
// against the test cases of RFC 4231.
#include "league/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace quentar::test {
namespace {

// Turns each pair of hex digits into one byte, so "0b0c" becomes the two bytes 11 and 12. Writing
// the bound as i + 1 < size() keeps an empty string from wrapping around and drops an unpaired
// last digit. A pair that starts with no hex digit makes std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// The 56-byte message already needs a second block for its padding. The million bytes fill exactly
// 15625 blocks of 64, so their padding is a block of its own. The expected texts are lower-case,
// which fixes the case DigestHex must write.
TEST(Sha256, GivesThePublishedDigests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // A failure reports the size, as the longest message would flood the log.
  for (const auto& c : cases) {
    EXPECT_EQ(DigestHex(Sha256(c.message)), c.digest)
        << c.message.size() << " bytes";
  }
}

// Lengths 55, 56 and 64 put the length field in the same block, in a
// second block and after a whole block: digests from sha256sum.
TEST(Sha256, PadsEveryLengthAroundTheBlockBoundary) {
  // Padding adds a 0x80 byte and an 8-byte length: 55 + 1 + 8 = 64 just fits, 56 does not. At 63
  // the 0x80 byte takes the last place in the block and the length moves to the next.
  const struct {
    size_t length;
    const char* digest;
  } cases[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigestHex(Sha256(std::string(c.length, 'a'))), c.digest)
        << c.length << " bytes";
  }
}

TEST(HmacSha256, GivesTheDigestsOfRfc4231) {
  // HMAC fills keys of up to 64 bytes with zeros and hashes longer ones first, so the 131-byte
  // keys take the other path. Case 5 is absent: its published MAC is cut to 128 bits, while whole
  // digests are compared here.
  const struct {
    const char* name;
    std::string key;
    std::string data;
    const char* mac;
  } cases[] = {
      {"1", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4", FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
       std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"6 (a key longer than a block)", std::string(131, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7", std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger "
       "than block-size data. The key needs to be hashed before being used "
       "by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigestHex(HmacSha256(c.key, c.data)), c.mac) << c.name;
  }
}

TEST(SameSecret, ComparesWholeTexts) {
  EXPECT_TRUE(SameSecret("abc", "abc"));
  // Two empty texts count as equal.
  EXPECT_TRUE(SameSecret("", ""));
  EXPECT_FALSE(SameSecret("abc", "abd"));
  // A matching prefix is not enough; the lengths must agree too.
  EXPECT_FALSE(SameSecret("abc", "ab"));
}

}  // namespace
}  // namespace quentar::test
