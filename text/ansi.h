// The escape sequences of the door's screens, as ANSI.SYS (and the sysop's
// terminal) reads them: a position, the cursor moved by a count, a rendition
// (the colours), the clear and the home. Each gives exactly the bytes written
// out by hand: counts as std::to_string writes them, parameters in the order
// given, nothing left out, so a screen written with them is the same byte
// stream as ever.
#pragma once

#include <cstddef>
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

// ESC [ H: the cursor to row 1, column 1 (the short form, not At(1, 1)).
inline constexpr char kHome[] = "\x1b[H";

namespace internal {

// A sequence built in place and made a string once: ESC [, the counts with
// a separator between them, the final byte. The sequences are short enough
// for the string's own storage, so a drawing pays no allocation for them.
template <size_t kCounts>
class Sequence {
 public:
  Sequence() {
    bytes_[0] = '\x1b';
    bytes_[1] = '[';
  }

  // A count in decimal, as std::to_string writes it (the screens built
  // their sequences so), negative ones too.
  Sequence& Count(int n) {
    if (counts_++ > 0) bytes_[size_++] = ';';
    unsigned value = static_cast<unsigned>(n);
    if (n < 0) {
      bytes_[size_++] = '-';
      value = 0U - value;
    }
    char digits[10];
    size_t used = 0;
    do {
      digits[used++] = static_cast<char>('0' + value % 10U);
      value /= 10U;
    } while (value != 0U);
    while (used > 0) bytes_[size_++] = digits[--used];
    return *this;
  }

  std::string End(char final) {
    bytes_[size_++] = final;
    return std::string(bytes_, size_);
  }

 private:
  // ESC [, then each count's sign, ten digits and separator, then the final.
  char bytes_[2 + 12 * kCounts + 1] = {};
  size_t size_ = 2;
  size_t counts_ = 0;
};

}  // namespace internal

// ESC [ row ; column H: the cursor to a row and a column, both from 1.
inline std::string At(int row, int column) {
  return internal::Sequence<2>().Count(row).Count(column).End('H');
}

// ESC [ n C, ESC [ n D, ESC [ n B: the cursor right, left or down n cells,
// the count always written (ANSI.SYS takes a missing one as 1; the screens
// never leave it out).
inline std::string Right(int columns) {
  return internal::Sequence<1>().Count(columns).End('C');
}
inline std::string Left(int columns) {
  return internal::Sequence<1>().Count(columns).End('D');
}
inline std::string Down(int rows) {
  return internal::Sequence<1>().Count(rows).End('B');
}

// ESC [ p1 ; p2 ; ... m: the renditions in the order given. A sequence that
// does not start with kReset changes only what it names.
template <typename... More>
std::string Sgr(Rendition first, More... more) {
  static_assert((std::is_same_v<More, Rendition> && ...), "renditions only");
  internal::Sequence<1 + sizeof...(More)> sequence;
  sequence.Count(first);
  (sequence.Count(more), ...);
  return sequence.End('m');
}

}  // namespace quentar::ansi
