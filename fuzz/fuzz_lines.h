// Input bytes as the file system hands them to the readers: lines ended by
// CR LF, LF or CR, a last line without an end kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quentar::fuzz {

inline std::vector<std::string> SplitLines(const std::string& text,
                                           size_t maxLines) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size() && (maxLines == 0 || lines.size() < maxLines)) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
      ++start;
    }
  }
  return lines;
}

}  // namespace quentar::fuzz
