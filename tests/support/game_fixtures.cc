/*
 * Turns short text layouts into game states and back, and builds the exact terminal bytes and
 * random values that a test expects or feeds in. SetPiles and PilesText are the two directions of
 * the layout notation. DeckForDeal and ShuffleValues chain: the first orders a deck for wanted
 * columns, the second finds the draws that shuffle a fresh deck into it.
 */
#include "tests/support/game_fixtures.h"

#include <sstream>

#include "game/cards.h"
#include "render/board.h"
#include "render/card_art.h"

namespace quentar::test {

// Reads entries such as "3:7H8S|9D", which puts 7H8S face down and 9D face up in column 3. Piles
// not named end up empty. An entry needs its name and colon, since the cards start at the third
// character.
void SetPiles(GameState& game, std::string_view layout) {
  game.stock.clear();
  for (std::string& p : game.faceUp) p.clear();
  for (std::string& p : game.faceDown) p.clear();
  for (std::string& p : game.foundation) p.clear();
  std::istringstream in{std::string(layout)};
  std::string entry;
  while (in >> entry) {
    char name = entry[0];
    std::string cards = entry.substr(2);
    if (name >= 'A' && name <= 'D') {
      game.foundation[name - 'A' + 1] = cards;
    } else if (name >= '1' && name <= '7') {
      size_t bar = cards.find('|');
      if (bar == std::string::npos) {
        // Without a bar the whole column is face up.
        game.faceUp[name - '0'] = cards;
      } else {
        game.faceDown[name - '0'] = cards.substr(0, bar);
        game.faceUp[name - '0'] = cards.substr(bar + 1);
      }
    } else if (name == '8') {
      game.waste() = cards;
    } else if (name == '9') {
      game.stock = cards;
    }
  }
}

std::string PilesText(const GameState& game) {
  std::string text;
  auto add = [&](char name, const std::string& cards) {
    if (cards.empty()) return;
    if (!text.empty()) text += ' ';
    text += name;
    text += ':';
    text += cards;
  };
  for (int f = 1; f <= 4; ++f)
    add(static_cast<char>('A' + f - 1), game.foundation[f]);
  for (int c = 1; c <= 7; ++c) {
    if (game.faceDown[c].empty() && game.faceUp[c].empty()) continue;
    add(static_cast<char>('0' + c), game.faceDown[c] + "|" + game.faceUp[c]);
  }
  add('8', game.waste());
  add('9', game.stock);
  return text;
}

// Gives equal layouts equal text: "9:AS 1:KH" becomes "1:|KH 9:AS", with piles in fixed order and
// a bar in each column.
std::string Canonical(std::string_view layout) {
  GameState game;
  SetPiles(game, layout);
  return PilesText(game);
}

std::string Picture(char pile, int row, std::string_view code, int blankRows) {
  std::string bytes = PileCursor(pile, row) + CardPicture(code);
  for (int i = 0; i < blankRows; ++i) bytes += kBlankRow;
  return bytes;
}

// Right-aligns the scores in 3 and 7 characters, so 45 becomes " 45". Longer numbers would make
// the padding count negative and must not be passed.
std::string ScoreBytes(int gameScore, long totalScore) {
  std::string game = std::to_string(gameScore);
  std::string total = std::to_string(totalScore);
  return "\x1b[12;14H\x1b[0;32m" + std::string(3 - game.size(), ' ') + game +
         "\x1b[13;10H\x1b[0;32m" + std::string(7 - total.size(), ' ') + total;
}

std::string WasteCountBytes(int cards) {
  return "\x1b[0;1;34m\x1b[17;20H(\x1b[31m" + std::to_string(cards) +
         "\x1b[34m) ";
}

// A one-digit count gets a space before the bracket, so " (5)" covers the same cells as "(15)".
std::string StockCountBytes(int cards) {
  return std::string(cards >= 10 ? "\x1b[0;1;34m\x1b[17;3H(\x1b[31m"
                                 : "\x1b[0;1;34m\x1b[17;3H (\x1b[31m") +
         std::to_string(cards) + "\x1b[34m)";
}

std::string MovePrompt(char source) {
  return std::string("\x1b[0;1;33m\x1b[12;20HMove \x1b[37m") + source +
         "\x1b[33m\x1b[13;20HTo: \x1b[37m";
}

std::string PromptErase() { return "\x1b[0m\x1b[12;20H      \x1b[13;20H     "; }

// Column c needs one face-up card and c - 1 face-down ones, 28 cards in all; index 0 is unused.
// Column 3 as "2C3D|4H" gives 4H in round 1, 2C in round 2 and 3D in round 3.
std::string DeckForDeal(const std::array<std::string, 8>& columns,
                        const std::string& stock) {
  // Round 1 gives each column the card that is turned up; round j >= 2 gives
  // column c the (j - 1)-th card of its face-down part.
  std::array<std::string, 8> down, up;
  for (int c = 1; c <= 7; ++c) {
    size_t bar = columns[c].find('|');
    down[c] = columns[c].substr(0, bar);
    up[c] = columns[c].substr(bar + 1);
  }
  std::string deck;
  for (int round = 1; round <= 7; ++round) {
    for (int c = round; c <= 7; ++c) {
      deck += round == 1 ? up[c] : down[c].substr(2 * (round - 2), 2);
    }
  }
  return deck + stock;
}

// Replays a swap shuffle: for place i it finds the wanted card at r, at or after i, and swaps it
// in. The deck must hold the same 52 cards as kFreshDeck, or the search runs off the end.
std::vector<double> ShuffleValues(const std::string& deck) {
  const int n = 52;
  std::string current = kFreshDeck;
  std::vector<double> values;
  // Aims at the middle of the r-th of 52 equal slices, away from rounding at the edges: r = 3
  // gives 2.5 / 52.
  auto valueFor = [&](int r) { return (r - 0.5) / n; };
  for (int i = 1; i <= n; ++i) {
    int r = i;
    while (current.compare(2 * (r - 1), 2, deck, 2 * (i - 1), 2) != 0) ++r;
    std::swap(current[2 * (i - 1)], current[2 * (r - 1)]);
    std::swap(current[2 * (i - 1) + 1], current[2 * (r - 1) + 1]);
    values.push_back(valueFor(r));
  }
  for (int pass = 2; pass <= 3; ++pass) {
    // Passes 2 and 3 pick each place itself, so they leave the order from pass 1 alone.
    for (int i = 1; i <= n; ++i) values.push_back(valueFor(i));
  }
  return values;
}

void SendKeys(TestDoor& t, std::string_view keys, double gap) {
  double at = gap;
  for (char k : keys) {
    t.line.Send(std::string(1, k), at);
    at += gap;
  }
}

}  // namespace quentar::test
