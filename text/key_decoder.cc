#include "text/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "text/cp437.h"
#include "text/keys.h"

namespace quentar {
namespace {

constexpr unsigned char kEsc = 27;
// Parameter bytes a CSI sequence may carry; past them the sequence is
// garbage, swallowed up to its final byte and dropped whole.
constexpr size_t kMostParameterBytes = 14;

using scan::kDel;
using scan::kDown;
using scan::kEnd;
using scan::kF1;
using scan::kHome;
using scan::kIns;
using scan::kLeft;
using scan::kPgDn;
using scan::kPgUp;
using scan::kRight;
using scan::kUp;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
// Parameters and intermediates of a sequence ("0-9;?" and the like).
bool IsParameter(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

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
    case 1:
    case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4:
    case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return kF1 + (n - 11);  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return kF1 + 5 + (n - 17);  // F6-F10
    default: return 0;
  }
}

// One to three decimal digits as their number; -1 for anything else, so
// that no long or signed text can name a key.
int ShortNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The PC scan code of Alt and a letter (a terminal sends ESC and the
// letter), 0 for any other byte.
int AltScanCode(unsigned char byte) {
  // The letters in the order of their scan codes from 16; the gaps are the
  // keys between the rows.
  static constexpr char kRows[] =
      "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (byte >= 'A' && byte <= 'Z') {
    byte = static_cast<unsigned char>(byte - 'A' + 'a');
  }
  if (byte < 'a' || byte > 'z') return 0;
  for (int i = 0; i < static_cast<int>(sizeof kRows) - 1; ++i) {
    if (kRows[i] == static_cast<char>(byte)) return 16 + i;
  }
  return 0;
}

}  // namespace

void KeyDecoder::Finish(const std::string& key) {
  if (keys_.size() < kMostKeys) keys_.push_back(key);  // a flood is dropped
}

void KeyDecoder::Feed(unsigned char byte, double now) {
  lastByteAt_ = now;
  switch (state_) {
    case State::kGround: Ground(byte); break;
    case State::kUtf8: Utf8(byte); break;
    case State::kEscape: Escape(byte); break;
    case State::kCsi: Csi(byte); break;
    case State::kConsoleF: ConsoleF(byte); break;
    case State::kSs3: Ss3(byte); break;
  }
}

// Also where a broken-off sequence or character leaves its last byte: that
// byte starts afresh.
void KeyDecoder::Ground(unsigned char byte) {
  state_ = State::kGround;
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == 0) {
    Finish(SpecialKey(3));  // Ctrl-@ on a PC
  } else if (byte == 127) {
    Finish("\b");  // the terminal's Backspace
  } else if (byte < 0x80) {
    Finish(std::string(1, static_cast<char>(byte)));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8_.assign(1, static_cast<char>(byte));
    utf8Length_ = byte <= 0xDF ? 2 : byte <= 0xEF ? 3 : 4;
    state_ = State::kUtf8;
  }
  // Anything else is a stray UTF-8 byte: dropped.
}

void KeyDecoder::Utf8(unsigned char byte) {
  if (!IsContinuation(byte)) {
    Ground(byte);  // the character was cut short
    return;
  }
  utf8_ += static_cast<char>(byte);
  if (utf8_.size() < utf8Length_) return;
  state_ = State::kGround;
  // Overlong forms and surrogates come back as "?" too.
  std::string b = Utf8ToCp437(utf8_);
  if (b != "?") Finish(b);  // no CP437 glyph: no key
}

void KeyDecoder::Escape(unsigned char byte) {
  if (byte == '[') {
    params_.clear();
    overlong_ = false;
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (int code = AltScanCode(byte); code != 0) {
    state_ = State::kGround;
    Finish(SpecialKey(code));
  } else {
    Finish(std::string(1, static_cast<char>(kEsc)));
    Ground(byte);
  }
}

void KeyDecoder::Csi(unsigned char byte) {
  if (byte == '[' && params_.empty()) {
    state_ = State::kConsoleF;
  } else if (IsParameter(byte)) {
    if (params_.size() < kMostParameterBytes) {
      params_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if (IsFinal(byte)) {
    state_ = State::kGround;
    if (!overlong_) FinishCsi(static_cast<char>(byte));
  } else {
    Ground(byte);  // broken off: the sequence is dropped
  }
}

void KeyDecoder::FinishCsi(char final) {
  // Only the first parameter counts; a second one is a modifier.
  std::string_view first =
      std::string_view(params_).substr(0, params_.find(';'));
  int code = 0;
  if (final == '~') {
    int n = ShortNumber(first);
    if (n >= 0) code = ScanForTilde(n);
  } else if (first.empty() || first == "1") {
    code = ScanForLetter(final);
  }
  if (code != 0) Finish(SpecialKey(code));
}

void KeyDecoder::Ss3(unsigned char byte) {
  if (IsParameter(byte)) return;  // modifiers, ignored however many
  if (IsFinal(byte)) {
    state_ = State::kGround;
    if (int code = ScanForLetter(static_cast<char>(byte))) {
      Finish(SpecialKey(code));
    }
  } else {
    Ground(byte);  // broken off: the sequence is dropped
  }
}

void KeyDecoder::ConsoleF(unsigned char byte) {
  // Whatever comes ends the sequence; only A to E name a key.
  state_ = State::kGround;
  if (byte >= 'A' && byte <= 'E') Finish(SpecialKey(kF1 + (byte - 'A')));
}

void KeyDecoder::Expire(double now) {
  if (state_ == State::kGround || now - lastByteAt_ < kLoneEscapeSeconds) {
    return;
  }
  if (state_ == State::kEscape) Finish(std::string(1, static_cast<char>(kEsc)));
  state_ = State::kGround;
}

std::string KeyDecoder::TakeKey() {
  if (keys_.empty()) return "";
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

double KeyDecoder::SecondsToExpiry(double now) const {
  if (state_ == State::kGround) return -1;
  return std::max(0.0, lastByteAt_ + kLoneEscapeSeconds - now);
}

void KeyDecoder::Clear() {
  keys_.clear();
  state_ = State::kGround;
}

}  // namespace quentar
