/*
 * Checks the conversions between text and numbers: reading decimal and hexadecimal text that may
 * hold anything, writing a number as text, rounding to whole numbers, clamping to single precision
 * and upper-casing ASCII. The tests are mostly tables of input and result; one sends numbers
 * through the writer and back through the reader, which ties the two formats together.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quentar::test {
namespace {

TEST(ReadNumber, FollowsTheNumberReadingRule) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"30", 30},      {"  45", 45},  // leading blanks
      {"4 5", 45},                    // blanks inside are ignored
      {"- 5", -5},                    // even between sign and digits
      {"+7", 7},       {"-3", -3},     {"12.5", 12.5}, {".5", 0.5},
      {"5.", 5},       {"1.2.3", 1.2},  // a second point ends the number
      {"30 days", 30}, {"3F8", 3},      // decimal only: stops at F
      {"1e3", 1},                       // no exponent
      {"007", 7},      {"", 0},        {"none", 0},    {"-", 0},
      {".", 0},        {"+-5", 0},  // one sign only
      {"5-3", 5},      {"\t5", 0},  // only blanks are skipped
      {"Y", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

// A 401-digit number would overflow to infinity, so it is held at the largest double. The fraction
// 1e-401 is too small for a double and gives 0, and 5000 decimals must not spoil the digits that
// count.
TEST(ReadNumber, NeverGivesNegativeZeroOrInfinity) {
  EXPECT_FALSE(std::signbit(ReadNumber("-0")));
  EXPECT_FALSE(std::signbit(ReadNumber("-")));
  std::string huge = "1" + std::string(400, '0');
  EXPECT_EQ(ReadNumber(huge), std::numeric_limits<double>::max());
  EXPECT_EQ(ReadNumber("-" + huge), -std::numeric_limits<double>::max());
  EXPECT_EQ(ReadNumber("." + std::string(400, '0') + "1"), 0);
  std::string longFraction = "2." + std::string(5000, '5');
  EXPECT_DOUBLE_EQ(ReadNumber(longFraction), 2.5555555555555555);
}

TEST(ReadHexNumber, ReadsPortAddresses) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"10", 16}, {"3F8", 1016}, {"3f8", 1016},   {"2E8", 744},      {"", 0},
      {"1", 1},   {"G1", 0},     {" 3 F8", 1016}, {"/dev/ttyS0", 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ReadHexNumber(c.text), c.value) << '"' << c.text << '"';
  }
  // Forty F digits are 2^160 - 1; the result stops at 2^53, up to which a double holds every whole
  // number exactly.
  EXPECT_EQ(ReadHexNumber(std::string(40, 'F')), 9007199254740992.0);
}

// Fractions get seven significant digits and no zero before the point, so 1/3 is .3333333. The
// whole number 2147483647 keeps all ten digits; 1e20 + 0.5 is whole too, since a double cannot
// hold that half.
TEST(NumberText, BlankInPlaceOfTheSign) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {2700, " 2700"},
      {750, " 750"},
      {-3, "-3"},
      {0, " 0"},
      {-0.0, " 0"},
      {62, " 62"},
      {739.5, " 739.5"},
      {0.25, " .25"},
      {-0.5, "-.5"},
      {750.6, " 750.6"},
      {3600, " 3600"},
      {1e7, " 10000000"},
      {2147483647, " 2147483647"},
      {0.001, " .001"},
      {1.0 / 3, " .3333333"},
      {1e20 + 0.5, " 100000000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << c.value;
  }
}

TEST(NumberText, ReadsBackThroughReadNumber) {
  for (double v : {45.0 * 60, 12.5 * 60, 12.51f * 60.0, -17.25, 0.1, 99999.0,
                   3.4e38, 1e-30, 1.0 / 3, 16777217.5, -2.0 / 3}) {
    double back = ReadNumber(NumberText(v));
    // Seven digits are off by at most half a unit in the last one, 5e-7 of the value when it
    // starts with 1.000000. The tolerance scales with v because 3.4e38 and 1e-30 share it.
    EXPECT_NEAR(back, v, std::fabs(v) * 5e-7) << v << " " << NumberText(v);
  }
}

TEST(RoundWhole, HalvesGoToEven) {
  struct Case {
    double value;
    long whole;
  } cases[] = {
      {0.5, 0},    {1.5, 2},     {2.5, 2},   {3.5, 4},
      {-0.5, 0},   {-1.5, -2},   {-2.5, -2}, {2.4999, 2},
      {2.5001, 3}, {1016, 1016}, {-3.7, -4}, {0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundWhole(c.value), c.whole) << c.value;
  }
  // Converting a double outside the range of long is undefined in C++, so these values and NaN
  // need answers of their own.
  EXPECT_EQ(RoundWhole(1e300), std::numeric_limits<long>::max());
  EXPECT_EQ(RoundWhole(-1e300), std::numeric_limits<long>::min());
  EXPECT_EQ(RoundWhole(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ToSingle, ClampsToTheSingleRange) {
  constexpr float kMax = std::numeric_limits<float>::max();
  EXPECT_EQ(ToSingle(30), 30.0f);
  EXPECT_EQ(ToSingle(12.5), 12.5f);
  EXPECT_EQ(ToSingle(1e300), kMax);
  EXPECT_EQ(ToSingle(-1e300), -kMax);
  EXPECT_EQ(ToSingle(std::numeric_limits<double>::quiet_NaN()), 0.0f);
  // A huge number of minutes still gives a number the door can read back.
  EXPECT_EQ(NumberText(std::numeric_limits<double>::max()),
            " 340282300000000000000000000000000000000");
}

// The brace is the ASCII character right after z and checks the end of the range.
TEST(UpperAscii, TurnsOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("c:\\bbs\\door.sys /l"), "C:\\BBS\\DOOR.SYS /L");
  // CP437 bytes (an e acute is 0x82) stay as they are.
  EXPECT_EQ(UpperAscii("Ren\x82 z{}"), "REN\x82 Z{}");
}

}  // namespace
}  // namespace quentar::test
