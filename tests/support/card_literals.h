// Card pictures and a freshly dealt game written out by hand for the screen
// tests, so that drawing code is checked against these bytes and not
// against itself. CP437: hearts 3, diamonds 4, clubs 5, spades 6, light
// shade 0xB0.
#pragma once

#include <string>

#include "game/cards.h"
#include "session/door.h"

namespace quentar::test {

inline const std::string kPicAC =
    "\x1b[0;30;47m"
    "A\x05   "
    "\x1b[1B\x1b[5D"
    "  \x05  "
    "\x1b[1B\x1b[5D"
    "  \x05  "
    "\x1b[1B\x1b[5D"
    "    A";
inline const std::string kPicTS =
    "\x1b[0;30;47m"
    "10\x06  "
    "\x1b[1B\x1b[5D"
    "  \x06  "
    "\x1b[1B\x1b[5D"
    "  \x06  "
    "\x1b[1B\x1b[5D"
    "   10";
inline const std::string kPicQD =
    "\x1b[0;31;47m"
    "Q\x04   "
    "\x1b[1B\x1b[5D"
    "  \x04  "
    "\x1b[1B\x1b[5D"
    "  \x04  "
    "\x1b[1B\x1b[5D"
    "    Q";
inline const std::string kPic7H =
    "\x1b[0;31;47m"
    "7\x03   "
    "\x1b[1B\x1b[5D"
    "  \x03  "
    "\x1b[1B\x1b[5D"
    "  \x03  "
    "\x1b[1B\x1b[5D"
    "    7";
inline const std::string kPicBK =
    "\x1b[0;34;46m"
    "\x04\x04\x04\x04\x04"
    "\x1b[1B\x1b[5D"
    "\x04\x04\x04\x04\x04"
    "\x1b[1B\x1b[5D"
    "\x04\x04\x04\x04\x04"
    "\x1b[1B\x1b[5D"
    "\x04\x04\x04\x04\x04";
inline const std::string kPicNA =
    "\x1b[0;1;30;40m"
    "A\xB0\xB0\xB0\xB0"
    "\x1b[1B\x1b[5D"
    "\xB0\xB0\xB0\xB0\xB0"
    "\x1b[1B\x1b[5D"
    "\xB0\xB0\xB0\xB0\xB0"
    "\x1b[1B\x1b[5D"
    "\xB0\xB0\xB0\xB0"
    "A";
inline const std::string kPicNK =
    "\x1b[0;1;30;40m"
    "\xB0\xB0\xB0\xB0\xB0"
    "\x1b[1B\x1b[5D"
    "\xB0\xB0\xB0\xB0\xB0"
    "\x1b[1B\x1b[5D"
    "\xB0\xB0\xB0\xB0\xB0"
    "\x1b[1B\x1b[5D"
    "\xB0\xB0\xB0\xB0\xB0";
inline const std::string kBlank = "\x1b[0m\x1b[1B\x1b[5D     ";

// The face-up card of each column right after the deal, below.
inline const char* const kDealtTops[8] = {"",   "AC", "TS", "QD",
                                          "7H", "QD", "TS", "7H"};

// A deal as it stands right after DealGame: column k holds k - 1 face-down
// cards (any codes; they show the back) and one face-up card, 24 cards in
// the stock, the waste and foundations empty.
inline GameState DealtGame() {
  GameState game;
  const std::string hidden = "2C3C4C5C6C7C";
  for (int k = 1; k <= 7; ++k) {
    game.faceDown[k] = hidden.substr(0, static_cast<size_t>(k - 1) * 2);
    game.faceUp[k] = kDealtTops[k];
  }
  game.stock = std::string(kFreshDeck, 48);
  return game;
}

}  // namespace quentar::test
