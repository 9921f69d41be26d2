// The line splitter on any bytes. The first byte says how many of the
// following bytes are piece sizes; the rest is the text. Fed to
// LineSplitter in pieces of those sizes (empty ones too) it must give the
// lines SplitLines gives for the whole, whatever the cuts: a CR LF cut in
// two is still one end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t sizeCount = data[0] % 16u;
  if (sizeCount >= size) return 0;
  const uint8_t* sizes = data + 1;
  std::string_view text(reinterpret_cast<const char*>(data + 1 + sizeCount),
                        size - 1 - sizeCount);

  std::vector<std::string> whole = quentar::SplitLines(text, 0);

  std::vector<std::string> pieces;
  quentar::LineSplitter splitter;
  size_t at = 0;
  // Sizes that are all zero never get through the text; the bound ends
  // that, and any mix with a non-zero size gets through well within it.
  for (size_t i = 0; at < text.size() && i < 16 * (text.size() + 1); ++i) {
    size_t length = sizeCount == 0 ? text.size() : sizes[i % sizeCount] % 8u;
    std::string_view piece = text.substr(at, length);
    size_t before = pieces.size();
    splitter.Feed(piece, pieces);
    at += piece.size();
    // Only bytes not yet ended are held, and only after the last end.
    size_t lastEnd = text.substr(0, at).find_last_of("\r\n");
    size_t held = lastEnd == std::string_view::npos ? at : at - lastEnd - 1;
    if (splitter.PartialSize() != held) std::abort();
    if (pieces.size() < before) std::abort();
  }
  if (at < text.size()) return 0;  // only empty pieces: nothing to compare
  splitter.Finish(pieces);
  if (pieces != whole) std::abort();
  if (splitter.PartialSize() != 0) std::abort();

  // No line holds an end, and the lines hold every other byte.
  size_t ends = 0;
  size_t kept = 0;
  for (const std::string& line : whole) {
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    kept += line.size();
  }
  for (char c : text) ends += c == '\r' || c == '\n';
  if (kept + ends != text.size()) std::abort();

  // maxLines keeps the first lines and only those.
  size_t most = text.empty() ? 0 : static_cast<uint8_t>(text[0]) % 8u;
  std::vector<std::string> first = quentar::SplitLines(text, most);
  size_t expected = most == 0 || whole.size() < most ? whole.size() : most;
  if (first.size() != expected ||
      !std::equal(first.begin(), first.end(), whole.begin())) {
    std::abort();
  }
  return 0;
}
