// The keyboard decoder on any bytes. Every key that comes out is one byte
// or byte 0 and a scan code the decoder documents; bytes that arrive one at
// a time, each within the lone-ESC wait of the one before, give the same
// keys as bytes that arrive all at once; the time to expiry is never more
// than the wait (within rounding); once the wait has passed nothing is left
// unfinished.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/key_decoder.h"

namespace {

using quentar::KeyDecoder;

// Ctrl-@ 3; Alt and a letter 16-25, 30-38, 44-50; F1-F10 59-68; Home, Up,
// PgUp 71-73, Left 75, Right 77, End, Down, PgDn, Ins, Del 79-83.
bool IsScanCode(unsigned char code) {
  return code == 3 || (code >= 16 && code <= 25) ||
         (code >= 30 && code <= 38) || (code >= 44 && code <= 50) ||
         (code >= 59 && code <= 68) ||
         (code >= 71 && code <= 83 && code != 74 && code != 76 && code != 78);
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
  // Times are sums of fractions of the wait: compared with this much room.
  constexpr double kRounding = 1e-9;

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
    if (left > kWait + kRounding) std::abort();
    TakeKeys(trickle, trickleKeys);
  }
  trickle.Expire(now + kWait * 2);
  TakeKeys(trickle, trickleKeys);
  if (trickleKeys != atOnceKeys) std::abort();
  return 0;
}
