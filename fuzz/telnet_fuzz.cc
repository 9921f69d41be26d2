// The telnet filter on any bytes. The first byte says how many of the
// following bytes are piece sizes; the rest is what the client sent. Fed in
// pieces of those sizes (empty ones too) it must give the keys and replies it
// gives for the whole. Every reply is a whole IAC WILL/WONT/DO/DONT command,
// the replies are never longer than what was received, and no key is a NUL.
// Escape doubles each 0xFF and changes nothing else.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/telnet.h"

namespace {

constexpr unsigned char kIac = 255;

void CheckReplies(const std::string& replies, size_t received) {
  if (replies.size() % 3 != 0 || replies.size() > received) std::abort();
  for (size_t i = 0; i < replies.size(); i += 3) {
    auto iac = static_cast<unsigned char>(replies[i]);
    auto verb = static_cast<unsigned char>(replies[i + 1]);
    if (iac != kIac || verb < 251 || verb > 254) std::abort();
  }
}

void CheckEscape(std::string_view bytes) {
  std::string escaped = quentar::TelnetFilter::Escape(bytes);
  std::string back;
  for (size_t i = 0; i < escaped.size(); ++i) {
    back += escaped[i];
    if (static_cast<unsigned char>(escaped[i]) == kIac) {
      if (i + 1 == escaped.size() || escaped[i + 1] != escaped[i]) {
        std::abort();  // a lone IAC went out
      }
      ++i;
    }
  }
  if (back != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t sizeCount = data[0] % 16u;
  if (sizeCount >= size) return 0;
  const uint8_t* sizes = data + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1 + sizeCount),
                         size - 1 - sizeCount);

  quentar::TelnetFilter whole;
  std::string keys, replies;
  whole.Receive(bytes, keys, replies);
  CheckReplies(replies, bytes.size());
  if (keys.size() > bytes.size()) std::abort();
  if (keys.find('\0') != std::string::npos) std::abort();

  quentar::TelnetFilter cut;
  std::string cutKeys, cutReplies;
  size_t at = 0;
  // Sizes that are all zero never get through the bytes; the bound ends
  // that, and any mix with a non-zero size gets through well within it.
  for (size_t i = 0; at < bytes.size() && i < 16 * (bytes.size() + 1); ++i) {
    size_t length = sizeCount == 0 ? bytes.size() : sizes[i % sizeCount] % 8u;
    std::string_view piece = bytes.substr(at, length);
    cut.Receive(piece, cutKeys, cutReplies);
    at += piece.size();
    // What has come out so far is a start of what the whole gave.
    if (keys.compare(0, cutKeys.size(), cutKeys) != 0 ||
        replies.compare(0, cutReplies.size(), cutReplies) != 0) {
      std::abort();
    }
  }
  if (at == bytes.size() && (cutKeys != keys || cutReplies != replies)) {
    std::abort();
  }

  CheckEscape(bytes);
  return 0;
}
