// The configuration reader and the command tail on any bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/config.h"
#include "text/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  // As a command tail: the path is one word without blanks or CRs.
  std::string path = quentar::ConfigPathFromTail(text);
  if (path.find(' ') != std::string::npos ||
      path.find('\r') != std::string::npos || path.size() > text.size()) {
    std::abort();
  }
  (void)quentar::LocalSwitchInTail(text);  // either answer: no crash

  // As the file: any number of lines, even fewer than twelve.
  quentar::Config config;
  quentar::ParseConfig(quentar::SplitLines(text, 12), config);
  if (!std::isfinite(config.purgeDays)) std::abort();
  return 0;
}
