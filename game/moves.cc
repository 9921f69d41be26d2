#include "game/moves.h"

namespace quentar {
void MoveCard(Door&, char) {}
}  // namespace quentar
