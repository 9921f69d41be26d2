// The keys of a PC keyboard as the door passes them around: a key is a
// string, one byte for an ordinary key (its CP437 byte; Enter is CR, 13) or
// two for a special key, byte 0 and the key's PC scan code. The scan codes
// are defined here once; the sysop's keyboard decoder makes them and the
// sysop's keys are told by them.
#pragma once

#include <string>

namespace quentar {

namespace scan {
inline constexpr int kUp = 72;
inline constexpr int kDown = 80;
inline constexpr int kRight = 77;
inline constexpr int kLeft = 75;
inline constexpr int kHome = 71;
inline constexpr int kEnd = 79;
inline constexpr int kPgUp = 73;
inline constexpr int kPgDn = 81;
inline constexpr int kIns = 82;
inline constexpr int kDel = 83;
inline constexpr int kF1 = 59;  // F2 to F10 follow: 60 to 68
inline constexpr int kAltC = 46;
inline constexpr int kAltH = 35;
}  // namespace scan

// The two-byte key of a scan code.
inline std::string SpecialKey(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

// True for a two-byte special key with that scan code.
inline bool IsSpecialKey(const std::string& key, int scanCode) {
  return key.size() == 2 && key[0] == '\0' &&
         static_cast<unsigned char>(key[1]) == scanCode;
}

}  // namespace quentar
