#include "render/questions.h"

#include "session/door.h"
#include "text/printable.h"

namespace quentar {

void DrawUnknownName(Frame& out, const std::string& name) {
  out.Local(std::string(kLineEnd) + PrintableText(name) +
            " does not appear in the user file!" + kLineEnd +
            "Use this name? (Y/N)" + kLineEnd);
}

}  // namespace quentar
