// The drawing operations of render/ sent at once: each builds its frame and
// sends it through Paint, as the visit does, so that a test sees the bytes
// and the session checks of one element.
#pragma once

#include <string_view>

#include "render/board.h"
#include "render/card_art.h"
#include "session/terminal.h"

namespace quentar::test {

inline void DrawBoard(Door& door) {
  Frame out;
  quentar::DrawBoard(out, door.game, door.player);
  Paint(door, out);
}

inline void DrawCard(Door& door, std::string_view code, int blankRows) {
  Frame out;
  quentar::DrawCard(out, code, blankRows);
  Paint(door, out);
}

inline void GotoPile(Door& door, char pileId, int rowOffset) {
  Frame out;
  quentar::GotoPile(out, pileId, rowOffset);
  Paint(door, out);
}

inline void ShowStockCount(Door& door) {
  Frame out;
  quentar::ShowStockCount(out, door.game);
  Paint(door, out);
}

inline void ShowWasteCount(Door& door) {
  Frame out;
  quentar::ShowWasteCount(out, door.game);
  Paint(door, out);
}

inline void ShowScore(Door& door) {
  Frame out;
  quentar::ShowScore(out, door.game, door.player);
  Paint(door, out);
}

}  // namespace quentar::test
