#include "text/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quentar {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The shortest significant digits (and decimal exponent) that give back the
// single-precision value f > 0, at most seven of them as single precision
// prints.
void ShortestDigits(float f, std::string& digits, int& exponent) {
  char buf[64];
  for (int precision = 1; precision <= 7; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1,
                  static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  // buf is "d.ddde+XX" or "de+XX".
  digits.clear();
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p)) digits += *p;
  }
  exponent = static_cast<int>(std::strtol(p + 1, nullptr, 10));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

double ReadNumber(std::string_view text) {
  // Collect sign, digits and one point, skipping blanks, then convert once.
  std::string number;
  bool negative = false;
  bool signSeen = false, pointSeen = false, digitSeen = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (!signSeen && !pointSeen && !digitSeen && (c == '-' || c == '+')) {
      signSeen = true;
      negative = c == '-';
    } else if (IsDigit(c)) {
      digitSeen = true;
      number += c;
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
      number += c;
    } else {
      break;
    }
    signSeen = true;  // a sign is allowed only first
  }
  if (!digitSeen) return 0;
  double value = 0;
  auto result =
      std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range either way: a first non-zero digit after the point means
    // too small (0), else too large.
    size_t firstNonZero = number.find_first_of("123456789");
    size_t point = number.find('.');
    bool tiny = point != std::string::npos && point < firstNonZero;
    value = tiny ? 0 : std::numeric_limits<double>::max();
  }
  if (value == 0) return 0;  // never -0
  return negative ? -value : value;
}

double ReadHexNumber(std::string_view text) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  double value = 0;
  for (char c : text) {
    if (c == ' ') continue;
    int v = HexValue(c);
    if (v < 0) break;
    value = value * 16 + v;
    if (value > kLimit) value = kLimit;
  }
  return value;
}

std::string NumberText(double value) {
  if (std::isnan(value)) value = 0;
  std::string text = value < 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  if (magnitude < 9007199254740992.0 && magnitude == std::floor(magnitude)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", magnitude);
    return text + buf;
  }
  float f = ToSingle(magnitude);
  if (f == 0) return " 0";  // a fraction too small for single precision
  std::string digits;
  int exponent = 0;
  ShortestDigits(f, digits, exponent);
  int count = static_cast<int>(digits.size());
  if (exponent < 0) {
    text += '.';
    text.append(static_cast<size_t>(-exponent - 1), '0');
    text += digits;
  } else if (exponent + 1 >= count) {
    text += digits;
    text.append(static_cast<size_t>(exponent + 1 - count), '0');
  } else {
    text += digits.substr(0, static_cast<size_t>(exponent + 1));
    text += '.';
    text += digits.substr(static_cast<size_t>(exponent + 1));
  }
  return text;
}

float ToSingle(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(value)) return 0;
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

long RoundWhole(double value) {
  if (std::isnan(value)) return 0;
  // The limits as doubles: max() rounds up to 2^63, so compare with >=.
  constexpr double kMax = static_cast<double>(std::numeric_limits<long>::max());
  constexpr double kMin = static_cast<double>(std::numeric_limits<long>::min());
  if (value >= kMax) return std::numeric_limits<long>::max();
  if (value <= kMin) return std::numeric_limits<long>::min();
  double whole = std::floor(value);
  double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return static_cast<long>(whole);
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace quentar
