#include "text/key_decoder.h"

#include <algorithm>

#include "text/cp437.h"

namespace quentar {
namespace {

constexpr char kEsc = '\x1b';
constexpr size_t kLongestSequence = 16;  // longer is garbage, dropped

// PC scan codes.
constexpr int kUp = 72, kDown = 80, kRight = 77, kLeft = 75, kHome = 71,
              kEnd = 79, kPgUp = 73, kPgDn = 81, kIns = 82, kDel = 83,
              kF1 = 59;

std::string Special(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

// The final byte of "ESC [ A" or "ESC O A" and their kin; 0 when unknown.
int ScanForLetter(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    default: return 0;
  }
}

// The number of "ESC [ n ~"; 0 when unknown.
int ScanForTilde(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15:
      return kF1 + (n - 11);           // F1-F5
    case 17: case 18: case 19: case 20: case 21:
      return kF1 + 5 + (n - 17);       // F6-F10
    default: return 0;
  }
}

}  // namespace

void KeyDecoder::Finish(const std::string& key) {
  if (keys_.size() < kMostKeys) keys_.push_back(key);  // a flood is dropped
}

void KeyDecoder::Start(unsigned char byte, double now) {
  pending_.clear();
  overlong_ = false;
  lastByteAt_ = now;
  if (byte == 27) {
    pending_ = kEsc;
  } else if (byte == 0) {
    Finish(Special(3));  // Ctrl-@ on a PC
  } else if (byte == 127) {
    Finish("\b");  // the terminal's Backspace
  } else if (byte < 0x80) {
    Finish(std::string(1, static_cast<char>(byte)));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8Length_ = byte <= 0xDF ? 2 : byte <= 0xEF ? 3 : 4;
    pending_ = static_cast<char>(byte);
  }
  // Anything else is a stray UTF-8 byte: dropped.
}

void KeyDecoder::Utf8Byte(unsigned char byte) {
  pending_ += static_cast<char>(byte);
  if (pending_.size() < utf8Length_) return;
  std::string b = Utf8ToCp437(pending_);
  pending_.clear();
  if (b != "?") Finish(b);  // no CP437 glyph: no key
}

void KeyDecoder::FinishCsi() {
  char final = pending_.back();
  std::string params = pending_.substr(2, pending_.size() - 3);
  pending_.clear();
  // Only the first parameter counts; a second one is a modifier.
  std::string first = params.substr(0, params.find(';'));
  bool plain = first.empty() || first == "1";
  int scan = 0;
  if (final == '~') {
    if (!first.empty() && first.size() <= 3 &&
        std::all_of(first.begin(), first.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      scan = ScanForTilde(std::stoi(first));
    }
  } else if (plain) {
    scan = ScanForLetter(final);
  }
  if (scan != 0) Finish(Special(scan));
}

void KeyDecoder::Feed(unsigned char byte, double now) {
  if (pending_.empty()) {
    Start(byte, now);
    return;
  }
  if (pending_[0] != kEsc) {
    if ((byte & 0xC0) == 0x80) {
      lastByteAt_ = now;
      Utf8Byte(byte);
    } else {
      Start(byte, now);  // the character was cut short
    }
    return;
  }
  lastByteAt_ = now;
  if (pending_.size() == 1) {  // ESC so far
    if (byte == '[' || byte == 'O') {
      pending_ += static_cast<char>(byte);
    } else {
      Finish(std::string(1, kEsc));
      Start(byte, now);
    }
    return;
  }
  bool ss3 = pending_[1] == 'O';
  if (!ss3 && pending_ == "\x1b[" && byte == '[') {  // Linux console F1-F5
    pending_ += '[';
    return;
  }
  if (pending_ == "\x1b[[") {
    pending_.clear();
    if (byte >= 'A' && byte <= 'E') Finish(Special(kF1 + (byte - 'A')));
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    // Past the longest known sequence the rest is swallowed up to its
    // final byte and the whole is dropped.
    if (pending_.size() < kLongestSequence) {
      pending_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if (byte >= 0x40 && byte <= 0x7E) {
    if (ss3) {
      pending_.clear();
      if (int scan = ScanForLetter(static_cast<char>(byte))) {
        Finish(Special(scan));
      }
    } else {
      pending_ += static_cast<char>(byte);
      if (overlong_) {
        pending_.clear();
      } else {
        FinishCsi();
      }
    }
  } else {
    Start(byte, now);  // broken off: the sequence is dropped
  }
}

void KeyDecoder::Expire(double now) {
  if (pending_.empty() || now - lastByteAt_ < kLoneEscapeSeconds) return;
  if (pending_.size() == 1 && pending_[0] == kEsc) Finish(std::string(1, kEsc));
  pending_.clear();
}

std::string KeyDecoder::TakeKey() {
  if (keys_.empty()) return "";
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

double KeyDecoder::SecondsToExpiry(double now) const {
  if (pending_.empty()) return -1;
  return std::max(0.0, lastByteAt_ + kLoneEscapeSeconds - now);
}

void KeyDecoder::Clear() {
  keys_.clear();
  pending_.clear();
  overlong_ = false;
}

}  // namespace quentar
