// Cards, piles and the deal.
//
// A pile is a string of two-character card codes, rank letter then suit
// letter ("AC", "TS", "KH"), with no separator; card k (from 1, at the left)
// is characters 2k-1 and 2k. The top card is at the right end of the waste,
// the face-up runs, the face-down parts and the foundations; the stock is
// drawn from its left end. The picture codes "BK" and "NK" of the renderer
// are never held in a pile.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "game/player.h"

namespace quentar {

// Clubs, spades, diamonds, hearts, each from ace to king.
inline constexpr const char* kFreshDeck =
    "AC2C3C4C5C6C7C8C9CTCJCQCKCAS2S3S4S5S6S7S8S9STSJSQSKS"
    "AD2D3D4D5D6D7D8D9DTDJDQDKDAH2H3H4H5H6H7H8H9HTHJHQHKH";

// Rank value of a card code: A 1, 2 to 9 their own value, T 10, J 11, Q 12,
// K 13; 0 for anything else (an empty pile's top among them).
int RankValue(std::string_view card);
// Colour letter: 'R' hearts and diamonds, 'B' clubs and spades, 'N' no card
// (an empty column or foundation).
char ColourLetter(std::string_view card);
// Foundation index of the card's suit: 1 H, 2 D, 3 S, 4 C; 0 for none. The
// foundation's board slot is the letter 'A' - 1 + index.
int FoundationIndex(std::string_view card);
// The top (rightmost) card of a pile; empty for an empty pile.
std::string TopCard(const std::string& pile);
// Cards in a pile.
inline int CardCount(const std::string& pile) {
  return static_cast<int>(pile.size() / 2);
}
// Card j of a pile (from 0), counted from its base.
inline std::string CardAt(const std::string& pile, int j) {
  return pile.substr(static_cast<size_t>(j) * 2, 2);
}
// Cards of a tableau column, face down and face up.
inline int ColumnCount(const GameState& game, int column) {
  return CardCount(game.faceDown[static_cast<size_t>(column)]) +
         CardCount(game.faceUp[static_cast<size_t>(column)]);
}
// A random card position floor(u * n + 1), 1..n, from u in [0, 1). Computed
// in double precision and held to 1..n, so that a u just below 1 (which a
// single-precision product can round up to n + 1) still gives n.
int RandomPosition(double u, int n);

// The deal's random values: each call gives the next uniform value u, 0 <= u
// < 1. The visit passes its random source's (visit/commands.h DealNextGame),
// a test the values it chose.
using RandomValues = std::function<double()>;

// Deals a new game:
//  - counts it in the player's record (playsToday + 1, gamesPlayed + 1, each
//    held at its largest value by AddCapped) and sets gameScore to 0: a
//    game counts as played once it is dealt;
//  - empties every pile and shuffles a fresh deck in the stock with three
//    passes; in each, position i = 1..52 is swapped with the position
//    RandomPosition(u, 52) of the next value u of `nextValue`;
//  - deals seven rounds from the left of the stock, round j giving one card
//    to each column j..7, and turns up each column's first card. Column c
//    ends with c - 1 face-down cards and one face-up card; 24 cards stay in
//    the stock in their shuffled order.
// drawCount is left as the caller set it. Draws nothing: the visit follows
// with the board, and counts its own deals.
void DealGame(GameState& game, UserRecord& player,
              const RandomValues& nextValue);

}  // namespace quentar
