// One deal: the piles and the deal's own numbers. The rules (game/) change
// it, the drawing (render/) reads it, and the visit holds one (session/door.h).
#pragma once

#include <array>
#include <string>

namespace quentar {

// Piles are strings of two-character card codes (game/cards.h); index 0 of
// each array is unused so that pile numbers index them directly.
struct GameState {
  std::string stock;                      // left end is drawn next
  std::array<std::string, 9> faceUp;      // [1..7] columns, [8] the waste
  std::array<std::string, 9> faceDown;    // [1..7] columns, [8] always empty
  std::array<std::string, 5> foundation;  // [1] H, [2] D, [3] S, [4] C
  float drawCount = 3;                    // cards turned per draw, 1 or 3
  float gameScore = 0;                    // points in this deal, 0 to 52

  std::string& waste() { return faceUp[8]; }
  const std::string& waste() const { return faceUp[8]; }
};

}  // namespace quentar
