// The configuration file named on the command line: twelve text lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/door.h"

namespace quentar {

// The configuration path: the first word of the command tail (leading
// blanks skipped, ended at a carriage return). Empty when there is none.
std::string ConfigPathFromTail(std::string_view tail);
// True when the upper-cased tail holds "/L" anywhere.
bool LocalSwitchInTail(std::string_view tail);

// Fills Config from twelve lines (more are ignored). The lines must number
// at least twelve.
void ParseConfig(const std::vector<std::string>& lines, Config& config);

// Reads the file named by door.visit.commandTail into door.config, or ends
// the program: "You must specify a configuration file!", "Your configuration
// file does not exist!" (status 1) or the configuration error handler
// (fewer than twelve lines: error 62, status 2).
void ReadConfig(Door& door);

}  // namespace quentar
