// Text files as the door reads them: lines ended by CR LF, LF or CR, from
// whatever system wrote them. A last line without an end still counts; the
// bytes of a line are kept as they are (CP437).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quentar {

// Splits a byte stream into lines as it arrives, so that a reader can stop
// once it has the lines it uses. A CR at the end of one piece and an LF at
// the start of the next are one line end.
class LineSplitter {
 public:
  // Appends each line that `bytes` completes to `lines`.
  void Feed(std::string_view bytes, std::vector<std::string>& lines);
  // The end of the stream: an unfinished last line is appended.
  void Finish(std::vector<std::string>& lines);
  // Bytes of the line not yet ended.
  size_t PartialSize() const { return partial_.size(); }

 private:
  std::string partial_;
  bool afterCr_ = false;  // an LF next belongs to the CR just seen
};

// The first maxLines lines of a whole text (0 = all of them).
std::vector<std::string> SplitLines(std::string_view text, size_t maxLines);

}  // namespace quentar
