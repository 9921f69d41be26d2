// A frame: the bytes of a screen element and where they go, built by the
// drawing code (render/) without any I/O and sent by Paint
// (session/screen.h), the one place that writes screens. A frame also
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
  // A step's bytes are text[from, from + size): every step's bytes are kept
  // one after another in one string, so that building a frame allocates
  // little however many pieces it has.
  struct Step {
    Op op;
    size_t from;
    size_t size;
  };
  std::vector<Step> steps;
  std::string text;

  std::string_view Bytes(const Step& step) const {
    return std::string_view(text).substr(step.from, step.size);
  }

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
  // Room for a few cards' pictures and the steps between them at once.
  static constexpr size_t kFirstText = 512;
  static constexpr size_t kFirstSteps = 16;

  Frame& Add(Op op, std::string_view bytes) {
    if (steps.empty()) {
      steps.reserve(kFirstSteps);
      text.reserve(kFirstText);
    }
    steps.push_back(Step{op, text.size(), bytes.size()});
    text.append(bytes);
    return *this;
  }
};

}  // namespace quentar
