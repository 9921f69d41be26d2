// The card pictures: 5 columns by 4 rows of coloured CP437 characters.
#pragma once

#include <string>
#include <string_view>

#include "session/door.h"

namespace quentar {

// The picture of a code (52 faces, "BK", "NA", "NK"); empty for any other.
const std::string& CardPicture(std::string_view code);
// The blank row that wipes a row below a picture.
inline constexpr const char* kBlankRow = "\x1b[0m\x1b[1B\x1b[5D     ";
// Draws the picture at the cursor, then blankRows blank rows, then
// CheckSession(true).
void DrawCard(Door& door, std::string_view code, int blankRows);

}  // namespace quentar
