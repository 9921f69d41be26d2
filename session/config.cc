#include "session/config.h"

namespace quentar {
std::string ConfigPathFromTail(std::string_view) { return ""; }
bool LocalSwitchInTail(std::string_view) { return false; }
void ParseConfig(const std::vector<std::string>&, Config&) {}
void ReadConfig(Door&) {}
}  // namespace quentar
