/*
 * Turns two-character card codes into ranks, suits and colours, and deals a new game with random
 * values the caller supplies. The lookups rest on the letter order of two constant strings. The
 * deal resets the piles, shuffles the stock in place by swapping whole cards, then moves 28 of
 * them to the columns, so the order of its steps matters.
 */
#include "game/cards.h"

#include <cmath>
#include <utility>

#include "game/counters.h"

namespace quentar {

namespace {

constexpr std::string_view kRanks = "A23456789TJQK";
// ColourLetter relies on the two red suits standing first here.
constexpr std::string_view kSuits = "HDSC";  // in foundation order

}  // namespace

// The value is the rank letter's place in kRanks plus one: "QD" finds Q at 11 and gives 12.
int RankValue(std::string_view card) {
  if (card.empty()) return 0;
  size_t rank = kRanks.find(card[0]);
  return rank == std::string_view::npos ? 0 : static_cast<int>(rank) + 1;
}

int FoundationIndex(std::string_view card) {
  if (card.size() < 2) return 0;
  size_t suit = kSuits.find(card[1]);
  return suit == std::string_view::npos ? 0 : static_cast<int>(suit) + 1;
}

char ColourLetter(std::string_view card) {
  int suit = FoundationIndex(card);
  if (suit == 0) return 'N';
  return suit <= 2 ? 'R' : 'B';
}

std::string TopCard(const std::string& pile) {
  return pile.size() < 2 ? std::string() : pile.substr(pile.size() - 2);
}

int RandomPosition(double u, int n) {
  // With u = 0.5 and n = 52 this is floor(27.0), position 27.
  double r = std::floor(u * n + 1.0);
  // Also keeps a NaN or an out-of-range u from reaching the conversion.
  if (!(r >= 1.0)) return 1;
  // A u of exactly 1 would give 53 of 52, one card past the end of the deck.
  if (r > n) return n;
  return static_cast<int>(r);
}

namespace {

// Takes one random value for each position in each pass, 156 for a full deck, even when a card
// stays where it is.
void Shuffle(const RandomValues& nextValue, std::string& deck) {
  const int n = CardCount(deck);
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 1; i <= n; ++i) {
      int r = RandomPosition(nextValue(), n);
      if (r == i) continue;
      // Position 3 starts at byte 4. Both bytes of a card are swapped, so each code stays whole.
      const auto a = static_cast<size_t>(2 * (i - 1));
      const auto b = static_cast<size_t>(2 * (r - 1));
      std::swap(deck[a], deck[b]);
      std::swap(deck[a + 1], deck[b + 1]);
    }
  }
}

}  // namespace

void DealGame(GameState& game, UserRecord& player,
              const RandomValues& nextValue) {
  AddCapped(player.playsToday, 1);
  AddCapped(player.gamesPlayed, 1);
  game.gameScore = 0;

  game.stock = kFreshDeck;
  for (std::string& pile : game.foundation) pile.clear();
  for (std::string& pile : game.faceUp) pile.clear();
  for (std::string& pile : game.faceDown) pile.clear();

  Shuffle(nextValue, game.stock);

  // The rounds take 7, 6, down to 1 cards, 28 in all. Each card is appended, so a column's first
  // card lies at the left of its string.
  for (size_t round = 1; round <= 7; ++round) {
    for (size_t c = round; c <= 7; ++c) {
      game.faceDown[c] += game.stock.substr(0, 2);
      game.stock.erase(0, 2);
    }
  }
  // Column 3 holds three cards here: its first goes face up and two stay face down.
  for (size_t c = 1; c <= 7; ++c) {
    game.faceUp[c] = game.faceDown[c].substr(0, 2);
    game.faceDown[c].erase(0, 2);
  }
}

}  // namespace quentar
