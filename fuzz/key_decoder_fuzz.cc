// The keyboard decoder on any bytes. Every key that comes out is one byte
// or byte 0 and a scan code; bytes that arrive one at a time, each within
// the lone-ESC wait of the one before, give the same keys as bytes that
// arrive all at once; once the wait has passed nothing is left unfinished.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/key_decoder.h"

namespace {

using quentar::KeyDecoder;

bool IsScanCode(unsigned char code) {
  return code == 3 || (code >= 59 && code <= 68) ||
         (code >= 71 && code <= 83 && code != 74 && code != 76 &&
          code != 78);
}

void TakeKeys(KeyDecoder& d, std::vector<std::string>& keys) {
  while (d.HasKey()) {
    std::string key = d.TakeKey();
    bool plain = key.size() == 1 && key[0] != '\0';
    bool special = key.size() == 2 && key[0] == '\0' &&
                   IsScanCode(static_cast<unsigned char>(key[1]));
    if (!plain && !special) std::abort();
    keys.push_back(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr double kWait = KeyDecoder::kLoneEscapeSeconds;

  KeyDecoder atOnce;
  std::vector<std::string> atOnceKeys;
  for (size_t i = 0; i < size; ++i) {
    atOnce.Feed(data[i], 100.0);
    TakeKeys(atOnce, atOnceKeys);
  }
  atOnce.Expire(100.0 + kWait * 2);
  TakeKeys(atOnce, atOnceKeys);
  if (atOnce.SecondsToExpiry(100.0 + kWait * 2) >= 0) std::abort();

  KeyDecoder trickle;
  std::vector<std::string> trickleKeys;
  double now = 100.0;
  for (size_t i = 0; i < size; ++i) {
    now += kWait * 0.8;
    trickle.Expire(now);
    trickle.Feed(data[i], now);
    double left = trickle.SecondsToExpiry(now);
    if (left > kWait || (left < 0 && left != -1)) std::abort();
    TakeKeys(trickle, trickleKeys);
  }
  trickle.Expire(now + kWait * 2);
  TakeKeys(trickle, trickleKeys);
  if (trickleKeys != atOnceKeys) std::abort();
  return 0;
}
