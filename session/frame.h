// A frame: the bytes of a screen element and where they go, built by the
// drawing code (render/) without any I/O and sent by Paint
// (session/terminal.h), the one place that writes screens. A frame also
// marks where the session checks run between its elements, so that a
// carrier loss in the middle of a board still ends the visit there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quentar {

struct Frame {
  enum class Op {
    kBoth,          // to the caller, then the same bytes to the local console
    kLocal,         // to the local console only
    kCaller,        // to the caller only
    kClearLocal,    // the local text area cleared (rows 1 to 24)
    kStatusLine,    // the local status line (row 25) from column 1
    kCheck,         // CheckSession, enforcing the time limit
    kCheckNoLimit,  // CheckSession without the time limit
  };
  struct Step {
    Op op;
    std::string bytes;
  };
  std::vector<Step> steps;

  Frame& Both(std::string_view bytes) { return Add(Op::kBoth, bytes); }
  Frame& Local(std::string_view bytes) { return Add(Op::kLocal, bytes); }
  Frame& Caller(std::string_view bytes) { return Add(Op::kCaller, bytes); }
  Frame& ClearLocal() { return Add(Op::kClearLocal, {}); }
  Frame& StatusLine(std::string_view text) {
    return Add(Op::kStatusLine, text);
  }
  Frame& Check() { return Add(Op::kCheck, {}); }
  Frame& CheckNoLimit() { return Add(Op::kCheckNoLimit, {}); }

 private:
  Frame& Add(Op op, std::string_view bytes) {
    steps.push_back(Step{op, std::string(bytes)});
    return *this;
  }
};

}  // namespace quentar
