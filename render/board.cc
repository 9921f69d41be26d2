#include "render/board.h"

namespace quentar {
std::string PileCursor(char, int) { return ""; }
void GotoPile(Door&, char, int) {}
void DrawBoard(Door&) {}
void ShowStockCount(Door&) {}
void ShowWasteCount(Door&) {}
void ShowScore(Door&) {}
std::string RightAligned(long v, int) { return std::to_string(v); }
}  // namespace quentar
