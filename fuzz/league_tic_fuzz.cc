// The TIC file reader on any bytes. What is taken must hold only what the
// reader promises (a plain file name, addresses in their plain form,
// bounded lists) and must read back the same once written again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "league/tic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  quentar::Tic tic;
  std::string why;
  if (!quentar::DecodeTic(bytes, tic, why)) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (!quentar::IsPlainFileName(tic.file) || tic.from.empty() || tic.size < 0 ||
      !tic.hasCrc || tic.seenby.size() > bytes.size() ||
      tic.path.size() > quentar::kMostTicLines) {
    std::abort();
  }
  for (const std::string& address : tic.seenby) {
    if (quentar::TicAddress(address) != address) std::abort();
  }
  quentar::Tic again;
  if (!quentar::DecodeTic(quentar::EncodeTic(tic), again, why) ||
      quentar::EncodeTic(again) != quentar::EncodeTic(tic)) {
    std::abort();
  }
  return 0;
}
