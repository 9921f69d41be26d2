#include "text/cp437.h"

#include <array>
#include <unordered_map>

#include "text/ansi.h"

namespace quentar {
namespace {

// The code point a CP437 screen shows for each byte.
constexpr std::array<uint16_t, 256> kGlyphs = {
    // 0-31: blank, smileys, suits, bullets, notes, arrows.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 32-127: ASCII, then the house.
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,    //
    0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,    //
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,    //
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,    //
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,    //
    0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,    //
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,    //
    0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,    //
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,    //
    0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,    //
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77,    //
    0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,  //
    // 128-175: accented letters, currency, punctuation.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 176-223: shades, box drawing, blocks.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 224-255: Greek letters and mathematics.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

std::string EncodeUtf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

const std::array<std::string, 256>& GlyphTable() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (size_t b = 0; b < t.size(); ++b) t[b] = EncodeUtf8(kGlyphs[b]);
    return t;
  }();
  return table;
}

const std::unordered_map<uint32_t, unsigned char>& ReverseTable() {
  static const std::unordered_map<uint32_t, unsigned char> table = [] {
    std::unordered_map<uint32_t, unsigned char> t;
    for (size_t b = 1; b < kGlyphs.size(); ++b) {
      if (kGlyphs[b] >= 0x80) {
        t.emplace(kGlyphs[b], static_cast<unsigned char>(b));
      }
    }
    t.emplace(0x03B2, 0xE1);  // Greek beta: CP437 shows it as the sharp s
    t.emplace(0x03BC, 0xE6);  // Greek mu: the micro sign
    t.emplace(0x2126, 0xEA);  // ohm sign: omega
    t.emplace(0x2211, 0xE4);  // n-ary sum: sigma
    t.emplace(0x2205, 0xED);  // empty set: phi
    t.emplace(0x2208, 0xEE);  // element of: epsilon
    return t;
  }();
  return table;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::string_view Cp437Glyph(unsigned char byte) { return GlyphTable()[byte]; }

int Cp437FromCodePoint(uint32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  const auto& table = ReverseTable();
  auto it = table.find(codePoint);
  return it == table.end() ? -1 : it->second;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    size_t length = lead < 0x80                      ? 1
                    : (lead >= 0xC2 && lead <= 0xDF) ? 2
                    : (lead >= 0xE0 && lead <= 0xEF) ? 3
                    : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                     : 0;
    if (length == 0) {  // a stray continuation or an invalid lead byte
      out += '?';
      ++i;
      continue;
    }
    uint32_t cp = length == 1 ? lead : (lead & (0x7Fu >> length));
    size_t n = 1;
    while (n < length && i + n < utf8.size() &&
           IsContinuation(static_cast<unsigned char>(utf8[i + n]))) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + n]) & 0x3Fu);
      ++n;
    }
    i += n;
    if (n < length) {  // cut short: the next byte starts afresh
      out += '?';
      continue;
    }
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = cp >= kLeast[length] && cp <= 0x10FFFF &&
                 !(cp >= 0xD800 && cp <= 0xDFFF);  // no overlong forms
    int b = valid ? Cp437FromCodePoint(cp) : -1;
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

namespace {

// A typed character's key: its CP437 byte, or "?" when CP437 has none. The
// glyphs CP437 shows for the control bytes 1-31 and 127 (a note, an arrow,
// the house) are characters the caller typed, never Enter, Esc or
// Backspace: "?" too, a key no question takes.
char KeyForCodePoint(uint32_t cp) {
  int b = Cp437FromCodePoint(cp);
  bool control = b >= 0 && (b < 32 || b == 127);
  return b < 0 || (control && cp >= 0x80) ? '?' : static_cast<char>(b);
}

}  // namespace

void Utf8KeyReader::Feed(std::string_view utf8, std::string& keys) {
  for (char c : utf8) {
    unsigned char b = static_cast<unsigned char>(c);
    // A character cut short by a byte that cannot continue it is dropped,
    // and that byte starts afresh.
    if (!pending_.empty() && !IsContinuation(b)) pending_.clear();
    if (pending_.empty()) {
      length_ = b < 0x80                   ? 1
                : (b >= 0xC2 && b <= 0xDF) ? 2
                : (b >= 0xE0 && b <= 0xEF) ? 3
                : (b >= 0xF0 && b <= 0xF4) ? 4
                                           : 0;
      if (length_ == 1) {
        keys += c;
        continue;
      }
      if (length_ == 0) continue;  // a stray continuation or invalid lead
    }
    pending_ += c;
    if (pending_.size() < length_) continue;
    auto lead = static_cast<unsigned char>(pending_[0]);
    uint32_t cp = lead & (0x7Fu >> length_);
    for (size_t i = 1; i < length_; ++i) {
      cp = (cp << 6) | (static_cast<unsigned char>(pending_[i]) & 0x3Fu);
    }
    pending_.clear();
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = cp >= kLeast[length_] && cp <= 0x10FFFF &&
                 !(cp >= 0xD800 && cp <= 0xDFFF);  // no overlong forms
    if (valid) keys += KeyForCodePoint(cp);
  }
}

const std::string& ClearTextRows() {
  static const std::string clear = [] {
    std::string s;
    for (int row = 1; row <= 24; ++row) {
      s += ansi::At(row, 1) + "\x1b[2K";  // the whole row erased
    }
    return s + ansi::kHome;
  }();
  return clear;
}

std::string GlyphsOnly(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += Cp437Glyph(static_cast<unsigned char>(c));
  return out;
}

void ConsoleTranslator::Text(unsigned char byte, std::string& out) {
  switch (byte) {
    case 7:
    case 8:
    case 9:
    case 10:
    case 13: out += static_cast<char>(byte); return;
    case 27:
      sequence_.assign(1, '\x1b');
      state_ = State::kEscape;
      return;
    default: out += Cp437Glyph(byte);
  }
}

void ConsoleTranslator::Feed(std::string_view cp437, std::string& out) {
  for (char c : cp437) {
    unsigned char b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kText: Text(b, out); break;
      case State::kEscape:
        if (b == '[') {
          sequence_ += '[';
          state_ = State::kCsi;
        } else if (b >= 0x20 && b <= 0x7E) {  // ESC and one byte
          out += sequence_;
          out += static_cast<char>(b);
          state_ = State::kText;
        } else {  // not a sequence after all: the ESC goes out alone
          out += sequence_;
          state_ = State::kText;
          Text(b, out);
        }
        break;
      case State::kCsi:
        if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
          sequence_ += static_cast<char>(b);
        } else if (b >= 0x40 && b <= 0x7E) {  // the final byte
          sequence_ += static_cast<char>(b);
          if (sequence_ != ansi::kClear) {
            out += sequence_;
          } else if (screen_ == Screen::kConsole) {
            out += ClearTextRows();
          } else {
            out += std::string(ansi::kClear) + ansi::kHome;
          }
          state_ = State::kText;
        } else {  // broken off: what came passes as it was
          out += sequence_;
          state_ = State::kText;
          Text(b, out);
        }
        break;
    }
  }
}

}  // namespace quentar
