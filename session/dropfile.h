// The board's dropfile: who is calling, the time left, the line and ANSI.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/door.h"

namespace quentar {

enum class DropfileKind {
  kNone, kChainTxt, kDoorSys, kDorinfo, kCallinfoBbs, kInfoBbs, kSfdoorDat,
  kPcboardSys
};

// The reader for a path, chosen from its upper-case form by the first name
// found in it, in the order CHAIN.TXT, DOOR.SYS, DORINFO, CALLINFO.BBS,
// INFO.BBS, SFDOOR.DAT (which also covers SFDOORS.DAT), PCBOARD.SYS.
DropfileKind DropfileKindFor(std::string_view path);
// How many lines a line reader needs (0 for PCBOARD.SYS).
size_t DropfileLinesNeeded(DropfileKind kind);
// Fills the five fields from the lines a line reader needs.
void ParseDropfileLines(DropfileKind kind, const std::vector<std::string>& lines,
                        SessionInfo& info);
// Fills the five fields from the first 127 bytes of a PCBOARD.SYS.
void ParsePcboardSys(std::string_view bytes, SessionInfo& info);
// Minutes as text to seconds as text, with the blank in place of the sign.
std::string MinutesToSeconds(std::string_view minutes);

// Fills door.session: with /L through PromptLocalName, else from the
// dropfile. Ends the program on a missing or unsupported dropfile (status 1)
// or through the dropfile error handler.
void ReadDropfile(Door& door);

}  // namespace quentar
