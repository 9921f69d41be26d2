/*
 * Splits text byte by byte, keeping the unfinished line and a pending CR between calls, until
 * Finish flushes and resets both.
 */
#include "text/lines.h"

namespace quentar {

void LineSplitter::Feed(std::string_view bytes,
                        std::vector<std::string>& lines) {
  for (char c : bytes) {
    if (afterCr_) {
      afterCr_ = false;
      if (c == '\n') continue;
    }
    if (c == '\r' || c == '\n') {
      lines.push_back(partial_);
      partial_.clear();
      afterCr_ = c == '\r';
      continue;
    }
    partial_ += c;
  }
}

void LineSplitter::Finish(std::vector<std::string>& lines) {
  // Text ending in a line end leaves nothing here: "a\n" gives one line, "a\n\n" two.
  if (!partial_.empty()) lines.push_back(partial_);
  partial_.clear();
  afterCr_ = false;
}

std::vector<std::string> SplitLines(std::string_view text, size_t maxLines) {
  std::vector<std::string> lines;
  LineSplitter splitter;
  splitter.Feed(text, lines);
  splitter.Finish(lines);
  // The size check keeps resize from padding a short text with empty lines.
  if (maxLines != 0 && lines.size() > maxLines) lines.resize(maxLines);
  return lines;
}

}  // namespace quentar
