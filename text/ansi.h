// The escape sequences of the door's screens, as ANSI.SYS reads them: a
// position, the cursor moved by a count, a rendition (the colours) and the
// clear. Each gives exactly the bytes written out by hand: numbers in decimal
// without leading zeros, parameters in the order given, nothing left out, so
// a screen written with them is the same byte stream as ever.
#pragma once

#include <string>
#include <type_traits>

namespace quentar::ansi {

// The rendition parameters the screens use (SGR). Bright is the bold
// attribute, which ANSI.SYS shows as the bright variant of the foreground.
enum Rendition : int {
  kReset = 0,  // every attribute off: grey on black
  kBright = 1,
  kBlink = 5,
  kBlack = 30,
  kRed = 31,
  kGreen = 32,
  kYellow = 33,
  kBlue = 34,
  kMagenta = 35,
  kCyan = 36,
  kWhite = 37,
  kOnBlack = 40,
  kOnCyan = 46,
  kOnWhite = 47,
};

// ESC [ 2 J: the whole screen cleared (ANSI.SYS homes the cursor too).
inline constexpr char kClear[] = "\x1b[2J";

namespace internal {

// A count in decimal, as std::to_string writes it (the screens built their
// sequences so), appended without a temporary string.
inline void AppendCount(std::string& out, int n) {
  char digits[10];
  int used = 0;
  unsigned value = static_cast<unsigned>(n);
  if (n < 0) {
    out += '-';
    value = 0U - value;
  }
  do {
    digits[used++] = static_cast<char>('0' + value % 10U);
    value /= 10U;
  } while (value != 0U);
  while (used > 0) out += digits[--used];
}

inline std::string Move(int count, char final) {
  std::string out = "\x1b[";
  AppendCount(out, count);
  out += final;
  return out;
}

}  // namespace internal

// ESC [ row ; column H: the cursor to a row and a column, both from 1.
inline std::string At(int row, int column) {
  std::string out = "\x1b[";
  internal::AppendCount(out, row);
  out += ';';
  internal::AppendCount(out, column);
  out += 'H';
  return out;
}

// ESC [ n C, ESC [ n D, ESC [ n B: the cursor right, left or down n cells,
// the count always written (ANSI.SYS takes a missing one as 1; the screens
// never leave it out).
inline std::string Right(int columns) { return internal::Move(columns, 'C'); }
inline std::string Left(int columns) { return internal::Move(columns, 'D'); }
inline std::string Down(int rows) { return internal::Move(rows, 'B'); }

// ESC [ p1 ; p2 ; ... m: the renditions in the order given. A sequence that
// does not start with kReset changes only what it names.
template <typename... More>
std::string Sgr(Rendition first, More... more) {
  static_assert((std::is_same_v<More, Rendition> && ...),
                "renditions only");
  std::string out = "\x1b[";
  internal::AppendCount(out, first);
  ((out += ';', internal::AppendCount(out, more)), ...);
  out += 'm';
  return out;
}

}  // namespace quentar::ansi
