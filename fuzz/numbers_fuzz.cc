// ReadNumber and friends on any text: they must stay finite, and the text
// NumberText writes must read back as the same number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  double value = quentar::ReadNumber(text);
  if (!std::isfinite(value)) std::abort();
  double hex = quentar::ReadHexNumber(text);
  if (!std::isfinite(hex) || hex < 0) std::abort();
  // Any whole number will do: only a crash or a trap counts.
  (void)quentar::RoundWhole(value);
  (void)quentar::RoundWhole(hex);

  std::string written = quentar::NumberText(value);
  if (written.empty() || (written[0] != ' ' && written[0] != '-')) {
    std::abort();
  }
  double back = quentar::ReadNumber(written);
  // Whole numbers come back exactly; others to single precision, which
  // also bounds them to the single-precision range.
  double limit = 3.4028234663852886e38;
  double expected =
      std::fabs(value) > limit ? std::copysign(limit, value) : value;
  bool whole =
      std::fabs(value) < 9007199254740992.0 && value == std::floor(value);
  if (whole ? back != value
            : std::fabs(back - expected) > std::fabs(expected) * 1e-6 &&
                  std::fabs(expected) > 1e-37) {
    std::abort();
  }
  if (quentar::UpperAscii(text).size() != text.size()) std::abort();
  return 0;
}
