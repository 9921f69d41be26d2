#include "render/card_art.h"

namespace quentar {
const std::string& CardPicture(std::string_view) { static const std::string none; return none; }
void DrawCard(Door&, std::string_view, int) {}
}  // namespace quentar
