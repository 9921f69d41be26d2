// The questions a visit asks outside the board's commands: the local name
// prompt's confirmation (visit/local_name.h asks it).
#pragma once

#include <string>

#include "session/frame.h"

namespace quentar {

// For a name the user file does not hold, on the local console only: an
// empty line, the name (with the bytes a terminal acts on shown as '?') and
// " does not appear in the user file!", then "Use this name? (Y/N)", each
// with a line end.
void DrawUnknownName(Frame& out, const std::string& name);

}  // namespace quentar
