// Cards, piles and the deal.
#pragma once

#include <string>
#include <string_view>

#include "session/door.h"

namespace quentar {

// Clubs, spades, diamonds, hearts, each from ace to king.
inline constexpr const char* kFreshDeck =
    "AC2C3C4C5C6C7C8C9CTCJCQCKCAS2S3S4S5S6S7S8S9STSJSQSKS"
    "AD2D3D4D5D6D7D8D9DTDJDQDKDAH2H3H4H5H6H7H8H9HTHJHQHKH";

// Rank value of a card code (A 1 ... K 13); 0 for anything else.
int RankValue(std::string_view card);
// Colour letter: 'R' hearts and diamonds, 'B' clubs and spades, 'N' none.
char ColourLetter(std::string_view card);
// Foundation index of the card's suit: 1 H, 2 D, 3 S, 4 C; 0 for none.
int FoundationIndex(std::string_view card);
// The top (rightmost) card of a pile; empty for an empty pile.
std::string TopCard(const std::string& pile);
// Cards in a pile.
inline int CardCount(const std::string& pile) {
  return static_cast<int>(pile.size() / 2);
}
// A random card position 1..n from u in [0, 1): never n + 1.
int RandomPosition(double u, int n);

// Counts the play in the current record, shuffles a fresh deck with three
// passes of 52 swaps and deals the seven columns. Draws nothing.
void DealGame(Door& door);

}  // namespace quentar
