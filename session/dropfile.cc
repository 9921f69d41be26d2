#include "session/dropfile.h"

namespace quentar {
DropfileKind DropfileKindFor(std::string_view) { return DropfileKind::kNone; }
size_t DropfileLinesNeeded(DropfileKind) { return 0; }
void ParseDropfileLines(DropfileKind, const std::vector<std::string>&, SessionInfo&) {}
void ParsePcboardSys(std::string_view, SessionInfo&) {}
std::string MinutesToSeconds(std::string_view) { return ""; }
void ReadDropfile(Door&) {}
}  // namespace quentar
