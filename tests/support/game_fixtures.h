// Helpers for the game's tests: piles written as short text, the bytes of
// the board's repaints, deals chosen through the random source, and caller
// keys that each arrive in their own key wait.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "session/door.h"
#include "tests/support/fakes.h"

namespace quentar::test {

// Sets every pile from a layout: entries separated by blanks, each a pile
// name, a colon and the pile's cards. "A:" to "D:" are the foundations, "1:"
// to "7:" the columns as face-down "|" face-up ("5C|9H8S7H"; without "|" all
// cards are face up), "8:" the waste and "9:" the stock. Piles not named are
// empty.
void SetPiles(GameState& game, std::string_view layout);
// Every non-empty pile in the same notation, in the order A-D, 1-7, 8, 9;
// columns always with their "|".
std::string PilesText(const GameState& game);
// A layout in the canonical form of PilesText, for comparisons.
std::string Canonical(std::string_view layout);

// The bytes of GotoPile(pile, row) and DrawCard(code, blankRows).
std::string Picture(char pile, int row, std::string_view code, int blankRows);
// The bytes of ShowScore, ShowWasteCount and ShowStockCount.
std::string ScoreBytes(int gameScore, long totalScore);
std::string WasteCountBytes(int cards);
std::string StockCountBytes(int cards);
// The move command's "Move"/"To:" prompts, and the bytes that erase them.
std::string MovePrompt(char source);
std::string PromptErase();

// The shuffled deck that deals `columns` (index 1-7, "down|up" as in
// SetPiles, column c with c - 1 face-down cards and one face-up card) and
// leaves `stock` in the stock.
std::string DeckForDeal(const std::array<std::string, 8>& columns,
                        const std::string& stock);
// 156 random values that make DealGame shuffle the fresh deck into `deck`:
// the first pass brings the wanted card to each position in turn, the other
// two swap every card with itself.
std::vector<double> ShuffleValues(const std::string& deck);

// Sends the caller's keys one by one, `gap` seconds apart from now, so that
// each one comes after the type-ahead purge of the key wait that takes it.
void SendKeys(TestDoor& t, std::string_view keys, double gap = 1.0);

}  // namespace quentar::test
