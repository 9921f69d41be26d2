/*
 * Checks MoveCard by what a move leaves behind: the piles, both scores and the exact bytes sent to
 * the caller. The case tables go through CheckMove, which lays the piles from a text, queues the
 * keys, runs the move and compares all three. The last test feeds the bytes to a screen model
 * instead and looks at single cells. Each case builds its own TestDoor, so nothing carries over
 * from one to the next.
 */
#include "game/moves.h"
#include "visit/commands.h"

#include <gtest/gtest.h>

#include "render/board.h"
#include "tests/support/fakes.h"
#include "tests/support/paint.h"
#include "tests/support/game_fixtures.h"

namespace quentar::test {
namespace {

// The two start values differ and are not zero, so a score that is overwritten, or added to the
// wrong total, shows: one point must give 11 and 501.
constexpr int kScoreBefore = 10;
constexpr int kTotalBefore = 500;

// Piles are written as name, colon, cards from the base up, with a bar between face-down and
// face-up cards: 2:5C|AH is column 2 with 5C hidden under AH. Without a bar all the cards are face
// up.
struct MoveCase {
  const char* name;
  char source;
  std::string keys;  // at the "To:" prompt
  std::string before;
  std::string after;  // "" when nothing moves
  int points;
  std::string redraw;  // between the prompts and their erasing
};

// Runs one move with the caller's keys; checks the piles, the scores and the
// bytes the caller receives.
void CheckMove(const MoveCase& c) {
  SCOPED_TRACE(c.name);
  TestDoor t;
  t.OpenRemote();
  SetPiles(t.door.game, c.before);
  t.door.game.gameScore = kScoreBefore;
  t.door.player.totalScore = kTotalBefore;
  SendKeys(t, c.keys);

  EXPECT_EQ(t.Run([&] { MoveCard(t.door, c.source); }), -1);

  // The tables write a pile without hidden cards both as 5:KS and as 5:|KSQH, so the expected text
  // goes through Canonical first.
  EXPECT_EQ(PilesText(t.door.game),
            Canonical(c.after.empty() ? c.before : c.after));
  EXPECT_EQ(t.door.game.gameScore, kScoreBefore + c.points);
  EXPECT_EQ(t.door.player.totalScore, kTotalBefore + c.points);
  EXPECT_EQ(t.TakeCallerBytes(),
            MovePrompt(c.source) + c.redraw + PromptErase());
}

const std::string kScored = ScoreBytes(kScoreBefore + 1, kTotalBefore + 1);

// Key 0 names no single foundation; the card's suit picks it: A hearts, B diamonds, C spades, D
// clubs. A refusal draws the source's top card again. Rows in Picture count from the pile's base,
// hidden cards included: in KC|9H8S7H the 8S is row 2.
TEST(MoveCard, ToTheFoundation) {
  const MoveCase cases[] = {
      {"column's ace to the empty foundation, turn-up", '2', "0", "2:5C|AH",
       "A:AH 2:|5C", 1,
       Picture('A', 0, "AH", 0) + kScored + Picture('2', 0, "5C", 1)},
      {"top of a run onto its six", '3', "0", "A:AH2H3H4H5H6H 3:KC|9H8S7H",
       "A:AH2H3H4H5H6H7H 3:KC|9H8S", 1,
       Picture('A', 0, "7H", 0) + kScored + Picture('3', 2, "8S", 1)},
      {"a column's last card", '1', "0", "D:AC 1:2C", "D:AC2C", 1,
       Picture('D', 0, "2C", 0) + kScored + Picture('1', 0, "NK", 1)},
      {"a two from the waste onto its ace", '8', "0", "B:AD 8:KS2D",
       "B:AD2D 8:KS", 1,
       Picture('B', 0, "2D", 0) + kScored + Picture('8', 0, "KS", 1) +
           WasteCountBytes(1)},
      {"the waste's last card, an ace", '8', "0", "8:AS", "C:AS", 1,
       Picture('C', 0, "AS", 0) + kScored + Picture('8', 0, "NK", 1) +
           WasteCountBytes(0)},
      {"refused from a column: top card drawn again in place", '3', "0",
       "3:KC|3S2D", "", 0, Picture('3', 2, "2D", 1)},
      {"refused: a three on the ace", '4', "0", "A:AH 4:3H", "", 0,
       Picture('4', 0, "3H", 1)},
      {"refused from the waste", '8', "0", "8:5H3C", "", 0,
       Picture('8', 0, "3C", 1) + WasteCountBytes(2)},
      {"8 and 9 are no targets: the wait goes on", '8', "890", "8:AH", "A:AH",
       1,
       Picture('A', 0, "AH", 0) + kScored + Picture('8', 0, "NK", 1) +
           WasteCountBytes(0)},
  };
  for (const MoveCase& c : cases) CheckMove(c);
}

// No points here, and a refusal sends the waste count alone, without the card's picture.
TEST(MoveCard, FromTheWasteToAColumn) {
  const MoveCase cases[] = {
      {"onto the other colour one rank higher", '8', "4", "4:3D5H|TC 8:2H9H",
       "4:3D5H|TC9H 8:2H", 0,
       Picture('4', 3, "9H", 0) + Picture('8', 0, "2H", 0) +
           WasteCountBytes(1)},
      {"an ace onto a two of the other colour", '8', "5", "5:2S 8:AH",
       "5:|2SAH", 0,
       Picture('5', 1, "AH", 0) + Picture('8', 0, "NK", 0) +
           WasteCountBytes(0)},
      {"a king into an empty column", '8', "6", "8:3DKH", "6:KH 8:3D", 0,
       Picture('6', 0, "KH", 0) + Picture('8', 0, "3D", 0) +
           WasteCountBytes(1)},
      {"refused: same colour", '8', "4", "4:TC 8:9S", "", 0,
       WasteCountBytes(1)},
      {"refused: not one rank lower", '8', "4", "4:TC 8:8H", "", 0,
       WasteCountBytes(1)},
      {"refused: an ace is no king", '8', "6", "8:AH", "", 0,
       WasteCountBytes(1)},
  };
  for (const MoveCase& c : cases) CheckMove(c);
}

// The run's base decides: 9H8S7H may not go on 9D although its 8S alone would fit. Refusals send
// nothing between the prompts. The last number of the source's Picture is the length of the run
// that left, 3 for 9H8S7H.
TEST(MoveCard, BetweenColumnsTheWholeRunMoves) {
  const MoveCase cases[] = {
      {"run onto a black ten, turn-up", '3', "4", "3:QD2S|9H8S7H 4:4H|TC",
       "3:QD|2S 4:4H|TC9H8S7H", 0,
       Picture('4', 2, "9H", 0) + Picture('4', 3, "8S", 0) +
           Picture('4', 4, "7H", 0) + Picture('3', 1, "2S", 3)},
      {"run leaves a column with no face-down cards", '3', "4", "3:9H8S 4:TS",
       "4:|TS9H8S", 0,
       Picture('4', 1, "9H", 0) + Picture('4', 2, "8S", 0) +
           Picture('3', 0, "NK", 2)},
      {"a lone card is a run", '1', "7", "1:6D|5S 7:2C3C|6H",
       "1:|6D 7:2C3C|6H5S", 0,
       Picture('7', 3, "5S", 0) + Picture('1', 0, "6D", 1)},
      {"king run into an empty column, turn-up", '2', "5", "2:4D|KSQH",
       "2:|4D 5:|KSQH", 0,
       Picture('5', 0, "KS", 0) + Picture('5', 1, "QH", 0) +
           Picture('2', 0, "4D", 2)},
      {"king from a column without face-down cards", '2', "5", "2:KS", "5:KS",
       0, Picture('5', 0, "KS", 0) + Picture('2', 0, "NK", 1)},
      {"refused: part of a run never moves", '3', "4", "3:9H8S7H 4:9D", "", 0,
       ""},
      {"refused: the run's base on the wrong colour", '3', "4", "3:9H8S 4:TD",
       "", 0, ""},
      {"refused: a queen into an empty column", '2', "5", "2:QH", "", 0, ""},
      {"the own number: nothing", '3', "3", "3:9H", "", 0, ""},
  };
  for (const MoveCase& c : cases) CheckMove(c);
}

TEST(MoveCard, TurnedUpCardShowsWhereItsBackWas) {
  // Column 3 from the base: two backs, then the run 9H 8S 7H; column 4 a back
  // and TC. After the move column 3 shows one back and the 2S face up at
  // its second row, and the rows the run covered are blank.
  TestDoor t;
  t.OpenRemote();
  SetPiles(t.door.game, "3:QD2S|9H8S7H 4:4H|TC");
  // The board must be drawn first: a move sends only what changes, and the screen model needs the
  // rest to be there.
  DrawBoard(t.door);
  SendKeys(t, "4");
  MoveCard(t.door, '3');
  ScreenModel screen;
  screen.Feed(t.TakeCallerBytes());

  // A card is five cells wide and four rows high, and the card at place n from the base starts at
  // row 2 + n. The 2S at place 1 fills rows 3 to 6; the 7H that left place 4 had reached row 9.
  const int col3 = 46, col4 = 53;
  EXPECT_EQ(screen.At(2, col3).ch, 0x04) << "the first back";
  // The background tells a back, 6, from a face, 7.
  EXPECT_EQ(screen.At(2, col3).bg, 6);
  EXPECT_EQ(screen.Text(3, col3, 5), "2\x06   ");
  EXPECT_EQ(screen.At(3, col3).bg, 7);
  EXPECT_EQ(screen.Text(6, col3, 5), "    2");
  for (int row = 7; row <= 9; ++row)
    EXPECT_EQ(screen.Text(row, col3, 5), "     ") << row;
  // Column 4: the back, TC's top row, then the run, 7H whole at rows 6-9.
  EXPECT_EQ(screen.Text(3, col4, 5), "10\x05  ");
  EXPECT_EQ(screen.Text(4, col4, 5), "9\x03   ");
  EXPECT_EQ(screen.Text(5, col4, 5), "8\x06   ");
  EXPECT_EQ(screen.Text(6, col4, 5), "7\x03   ");
  EXPECT_EQ(screen.Text(9, col4, 5), "    7");
  EXPECT_EQ(screen.At(6, col4).fg, 1) << "hearts in red";
  // The prompts are gone.
  EXPECT_EQ(screen.Text(12, 20, 6), "      ");
  EXPECT_EQ(screen.Text(13, 20, 5), "     ");
}

}  // namespace
}  // namespace quentar::test
