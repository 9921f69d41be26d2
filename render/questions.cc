/*
 * Appends fixed question text to the frame and returns without a session check or a key wait, so
 * the caller must do both.
 */
#include "render/questions.h"

#include "session/facts.h"
#include "text/printable.h"

namespace quentar {

void DrawUnknownName(Frame& out, const std::string& name) {
  out.Local(std::string(kLineEnd) + PrintableText(name) +
            " does not appear in the user file!" + kLineEnd +
            "Use this name? (Y/N)" + kLineEnd);
}

void DrawPlayAgainQuestion(Frame& out) {
  out.Both(
      "\x1b[17;35H\x1b[0;1;33mPlay another game \x1b[1;36m(Y/N)\x1b[1;33m?");
}

void DrawDrawModeQuestion(Frame& out) {
  // Sets only bright and a foreground colour, with no reset first, so the background stays as
  // earlier output left it.
  out.Both(
      "\x1b[18;25H\x1b[1;32mDo you wish to play 3 card draw or 1 card draw? "
      "\x1b[1;37m(3/1)");
}

}  // namespace quentar
