/*
 * Checks the card helpers, the turning of a random value into a deck position, and the deal built
 * on both. A Dealer feeds DealGame from a scripted random source: queued values are used first,
 * then the fallback, so they must be set before Deal. The tests then read the piles, the score and
 * the player's counters that the deal leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "game/cards.h"
#include "tests/support/fakes.h"
#include "tests/support/game_fixtures.h"

namespace quentar::test {
namespace {

// A card is two characters, rank and suit. An empty pile gives no cards, and an odd character at
// the end would be dropped.
std::vector<std::string> Cards(const std::string& piles) {
  std::vector<std::string> cards;
  for (size_t i = 0; i + 1 < piles.size(); i += 2)
    cards.push_back(piles.substr(i, 2));
  return cards;
}

// What a deal works on: the game, the player's record, the random source.
struct Dealer {
  GameState game;
  UserRecord player;
  FakeRandom random;
  void Deal() {
    DealGame(game, player, [this] { return random.Next(); });
  }
};

// Every pile of the deal, one string.
std::string AllPiles(const GameState& g) {
  // Piles are numbered from 1, so element 0 of the arrays is left out.
  std::string all = g.stock;
  for (int p = 1; p <= 8; ++p) all += g.faceDown[p] + g.faceUp[p];
  for (int f = 1; f <= 4; ++f) all += g.foundation[f];
  return all;
}

// The empty card must have values of its own, 0, 'N' and 0, which no real card in the table
// shares.
TEST(CardValues, RanksColoursAndSuits) {
  struct Case {
    const char* card;
    int rank;
    char colour;
    int foundation;
  };
  const Case cases[] = {
      {"AH", 1, 'R', 1},  {"TD", 10, 'R', 2}, {"JS", 11, 'B', 3},
      {"QC", 12, 'B', 4}, {"KH", 13, 'R', 1}, {"9C", 9, 'B', 4},
      {"2S", 2, 'B', 3},  {"", 0, 'N', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    EXPECT_EQ(RankValue(c.card), c.rank);
    EXPECT_EQ(ColourLetter(c.card), c.colour);
    EXPECT_EQ(FoundationIndex(c.card), c.foundation);
  }
  EXPECT_EQ(TopCard("9H8S7H"), "7H");
  EXPECT_EQ(TopCard(""), "");
}

// The position is the whole part of u times n, plus 1: 0.5 of 52 is 26, giving 27. In single
// precision 0.999999999 would round to 1 and give 53, one past the deck.
TEST(RandomPosition, CoversOneToNAndNeverNPlusOne) {
  struct Case {
    double u;
    int n;
    int r;
  };
  const Case cases[] = {
      {0.0, 52, 1},
      {0.5, 52, 27},
      {51.5 / 52, 52, 52},
      {std::nextafter(1.0, 0.0), 52, 52},
      // The largest single-precision value below 1, and one that a float
      // would round up to 1.
      {static_cast<double>(std::nextafter(1.0f, 0.0f)), 52, 52},
      {0.999999999, 52, 52},
      {std::nextafter(1.0, 0.0), 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    EXPECT_EQ(RandomPosition(c.u, c.n), c.r);
  }
}

// Swapping each position in turn with the first moves the last card to the front: 1234 goes
// through 2134 and 3124 to 4123. Three passes bring JH, QH and KH to the top, and they start the
// first three columns.
TEST(DealGame, AlwaysZeroRotatesTheDeckThreeTimes) {
  Dealer t;
  t.random.fallback = 0;
  t.Deal();
  const GameState& g = t.game;
  EXPECT_EQ(PilesText(g),
            Canonical("1:JH 2:5C|QH 3:6CJC|KH 4:7CQC3S|AC 5:8CKC4S7S|2C "
                      "6:9CAS5S8STS|3C 7:TC2S6S9SJSQS|4C "
                      "9:KSAD2D3D4D5D6D7D8D9DTDJDQDKDAH2H3H4H5H6H7H8H9HTH"));
}

TEST(DealGame, ValueJustBelowOneStaysInTheDeck) {
  // Every position swaps with the last: the same rotation as r = 1, and no
  // card position 53.
  Dealer zero, high;
  // Swapping with the last position instead takes 1234 through 4231 and 4132 to the same 4123.
  zero.random.fallback = 0;
  high.random.fallback = std::nextafter(1.0, 0.0);
  zero.Deal();
  high.Deal();
  EXPECT_EQ(PilesText(high.game), PilesText(zero.game));
}

TEST(DealGame, AnySourceDealsAPermutationInKlondikeShape) {
  std::vector<std::string> fresh = Cards(kFreshDeck);
  std::sort(fresh.begin(), fresh.end());
  for (uint64_t seed : {1u, 2u, 77u, 2024u, 99991u}) {
    SCOPED_TRACE(seed);
    Dealer t;
    std::mt19937_64 gen(seed);
    // Three passes of 52 need 156 values. The shift keeps 53 bits, which a double holds exactly,
    // so the scaled value stays below 1.
    for (int i = 0; i < 156; ++i)
      t.random.values.push_back((gen() >> 11) * 0x1.0p-53);
    t.random.values.push_back(0.25);  // must be left over
    t.game.drawCount = 1;
    t.game.gameScore = 17;
    SetPiles(t.game, "A:AH 8:KS 2:QD|JC");  // a game in progress

    t.Deal();
    const GameState& g = t.game;

    EXPECT_EQ(t.random.values.size(), 1u) << "three passes of 52 values";
    std::vector<std::string> dealt = Cards(AllPiles(g));
    std::sort(dealt.begin(), dealt.end());
    EXPECT_EQ(dealt, fresh);
    // The columns take 1 + 2 + ... + 7 = 28 cards, leaving 24 in the stock at two characters each.
    EXPECT_EQ(g.stock.size(), 48u);
    EXPECT_TRUE(g.waste().empty());
    for (int f = 1; f <= 4; ++f) EXPECT_TRUE(g.foundation[f].empty());
    for (int c = 1; c <= 7; ++c) {
      EXPECT_EQ(CardCount(g.faceDown[c]), c - 1) << "column " << c;
      EXPECT_EQ(CardCount(g.faceUp[c]), 1) << "column " << c;
    }
    EXPECT_EQ(g.gameScore, 0);
    EXPECT_EQ(g.drawCount, 1) << "the draw mode is the caller's";
  }
}

TEST(DealGame, ChosenValuesRealiseAChosenDeal) {
  // The seam the whole-game tests build their deals through.
  const std::array<std::string, 8> columns = {
      "",          "|KD",         "AS|2S",         "3S4S|5S",
      "6S7S8S|9S", "TSJSQSKS|AC", "2C3C4C5C6C|7C", "8C9CTCJCQCKC|QD"};
  const std::string stock = "AH2H3H4H5H6H7H8H9HTHJHQHKHAD2D3D4D5D6D7D8D9DTDJD";
  Dealer t;
  // Works backwards from the wanted deck to the random values that make the shuffle produce it.
  std::vector<double> values = ShuffleValues(DeckForDeal(columns, stock));
  t.random.values.assign(values.begin(), values.end());
  t.Deal();
  std::string expected;
  for (int c = 1; c <= 7; ++c)
    expected += std::to_string(c) + ":" + columns[c] + " ";
  EXPECT_EQ(PilesText(t.game), Canonical(expected + "9:" + stock));
}

TEST(DealGame, EveryDealCountsAPlay) {
  Dealer t;
  t.player.playsToday = 2;
  t.player.gamesPlayed = 40;
  t.player.totalScore = 300;
  t.player.gamesWon = 3;
  t.Deal();
  // The abandoned game's 5 points are cleared by the next deal and must not reach totalScore.
  t.game.gameScore = 5;  // one card played, then abandoned
  t.Deal();
  EXPECT_EQ(t.player.playsToday, 4);
  EXPECT_EQ(t.player.gamesPlayed, 42);
  EXPECT_EQ(t.player.totalScore, 300);
  EXPECT_EQ(t.player.gamesWon, 3);
  EXPECT_EQ(t.game.gameScore, 0);
}

// Counting on from the maximum would overflow, so the counters stop there and the deal still goes
// ahead.
TEST(DealGame, CountersAtTheirLargestValueStayThere) {
  Dealer t;
  t.player.playsToday = std::numeric_limits<int16_t>::max();
  t.player.gamesPlayed = std::numeric_limits<int32_t>::max();
  t.Deal();
  EXPECT_EQ(t.player.playsToday, std::numeric_limits<int16_t>::max());
  EXPECT_EQ(t.player.gamesPlayed, std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace quentar::test
