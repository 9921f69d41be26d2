/*
 * Holds the escape-sequence builders to exact bytes, first in a table of literal results and then
 * in a sweep of awkward integers against std::to_string. The builders return plain strings, so no
 * door, screen or clock takes part. An extra zero, a blank or a merged attribute fails the
 * comparison even where a terminal would show the same picture.
 */
#include "text/ansi.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace quentar::test {
namespace {

using ansi::At;
using ansi::Down;
using ansi::Left;
using ansi::Right;
using ansi::Sgr;

// Every helper against the bytes the screens were written with by hand.
TEST(Ansi, GivesTheBytesOfTheHandWrittenSequences) {
  struct Case {
    std::string made;
    const char* bytes;
  } cases[] = {
      {At(1, 1), "\x1b[1;1H"},
      {At(2, 20), "\x1b[2;20H"},
      {At(16, 7), "\x1b[16;7H"},
      {At(25, 80), "\x1b[25;80H"},
      {At(7, 100), "\x1b[7;100H"},  // no width assumed
      {Right(5), "\x1b[5C"},
      {Right(22), "\x1b[22C"},
      {Left(79), "\x1b[79D"},
      {Down(1), "\x1b[1B"},
      {Sgr(ansi::kReset), "\x1b[0m"},
      {Sgr(ansi::kBlue), "\x1b[34m"},
      {Sgr(ansi::kReset, ansi::kBright), "\x1b[0;1m"},
      {Sgr(ansi::kReset, ansi::kBright, ansi::kBlue), "\x1b[0;1;34m"},
      {Sgr(ansi::kBright, ansi::kYellow), "\x1b[1;33m"},
      {Sgr(ansi::kReset, ansi::kRed, ansi::kOnWhite), "\x1b[0;31;47m"},
      {Sgr(ansi::kReset, ansi::kBright, ansi::kBlack, ansi::kOnBlack),
       "\x1b[0;1;30;40m"},
      {Sgr(ansi::kReset, ansi::kBright, ansi::kBlink, ansi::kRed),
       "\x1b[0;1;5;31m"},
      {Sgr(ansi::kReset, ansi::kBlue, ansi::kOnCyan), "\x1b[0;34;46m"},
      {Sgr(ansi::kWhite, ansi::kGreen, ansi::kMagenta, ansi::kCyan),
       "\x1b[37;32;35;36m"},  // the order given, nothing merged
      {ansi::kClear, "\x1b[2J"},
      {ansi::kHome, "\x1b[H"},
  };
  // made is a std::string, so == compares the text and not the address of the literal.
  for (const Case& c : cases) EXPECT_EQ(c.made, c.bytes);
}

// A count is written as std::to_string writes it, whatever its value.
TEST(Ansi, WritesEveryCountAsToStringDoes) {
  // INT_MIN is in the list because its positive counterpart does not fit in an int, so digits made
  // by negating first would go wrong there. Zero must give the digit 0, not an empty count.
  for (int n : {0, 9, 10, 99, 100, 65535, -1, -40, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(n);
    const std::string text = std::to_string(n);
    EXPECT_EQ(At(n, 10), "\x1b[" + text + ";10H");
    EXPECT_EQ(At(3, n), "\x1b[3;" + text + "H");
    EXPECT_EQ(Right(n), "\x1b[" + text + "C");
    EXPECT_EQ(Left(n), "\x1b[" + text + "D");
    EXPECT_EQ(Down(n), "\x1b[" + text + "B");
  }
}

}  // namespace
}  // namespace quentar::test
