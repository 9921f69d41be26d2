/*
 * Checks DrawFromStock on three levels: the piles afterwards, the exact bytes sent to the caller,
 * and the screen those bytes paint. In the pile texts 8 is the waste and 9 the stock; cards leave
 * the stock at the front and join the waste at the end. Each test opens a remote caller first and
 * then collects the output with TakeCallerBytes, which hands over what was sent since the last
 * call.
 */
#include <gtest/gtest.h>

#include "visit/commands.h"
#include "render/board.h"
#include "tests/support/fakes.h"
#include "tests/support/paint.h"
#include "tests/support/game_fixtures.h"

namespace quentar::test {
namespace {

// 24 cards of two characters each. Adding 2 to the pointer skips one card and adding 6 skips
// three, which gives the stock left after a draw.
const char* const kStock24 = "KSAD2D3D4D5D6D7D8D9DTDJDQDKDAH2H3H4H5H6H7H8H9HTH";
const char* const kTen = "AHAC2H2C3H3C4H4C5H5C";

// bytes is compared whole and in order, so a picture or count too many fails as surely as a
// missing one.
struct DrawCase {
  const char* name;
  float drawCount;
  std::string before;
  std::string after;
  std::string bytes;
};

// With drawCount 3 a short stock gives what it has, and only an empty one turns the waste over.
// With drawCount 1 an empty stock does nothing, even with cards in the waste.
TEST(DrawFromStock, MovesCardsAndRepaintsOnlyWasteStockAndCounts) {
  const std::string stock24 = std::string("9:") + kStock24;
  const DrawCase cases[] = {
      {"one card from a full stock", 1, stock24,
       std::string("8:KS 9:") + (kStock24 + 2),
       Picture('8', 0, "KS", 0) + WasteCountBytes(1) + StockCountBytes(23)},
      {"one card, the last", 1, "8:AH2H 9:3H", "8:AH2H3H",
       Picture('8', 0, "3H", 0) + Picture('9', 0, "NK", 0) +
           WasteCountBytes(3) + StockCountBytes(0)},
      {"one card, empty stock: nothing at all", 1, "8:AH2H", "8:AH2H", ""},
      {"three cards from a full stock", 3, stock24,
       std::string("8:KSAD2D 9:") + (kStock24 + 6),
       Picture('8', 0, "2D", 0) + WasteCountBytes(3) + StockCountBytes(21)},
      {"three cards, exactly three left", 3, "8:5C 9:AH2H3H", "8:5CAH2H3H",
       Picture('8', 0, "3H", 0) + Picture('9', 0, "NK", 0) +
           WasteCountBytes(4) + StockCountBytes(0)},
      {"three cards, two left", 3, "8:5C 9:AH2H", "8:5CAH2H",
       Picture('8', 0, "2H", 0) + Picture('9', 0, "NK", 0) +
           WasteCountBytes(3) + StockCountBytes(0)},
      {"three cards, one left", 3, "9:AH", "8:AH",
       Picture('8', 0, "AH", 0) + Picture('9', 0, "NK", 0) +
           WasteCountBytes(1) + StockCountBytes(0)},
      {"three cards, empty stock turns the waste over", 3,
       std::string("8:") + kTen, std::string("9:") + kTen,
       Picture('9', 0, "BK", 0) + Picture('8', 0, "NK", 0) +
           Picture('8', 0, "", 0) + WasteCountBytes(0) + StockCountBytes(10)},
      {"three cards, stock and waste empty", 3, "", "",
       Picture('9', 0, "BK", 0) + Picture('8', 0, "NK", 0) +
           Picture('8', 0, "", 0) + Picture('9', 0, "NK", 0) +
           WasteCountBytes(0) + StockCountBytes(0)},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.OpenRemote();
    // Column 1 is added before and after the draw: it must keep its cards, and repainting it would
    // show up as extra bytes.
    SetPiles(t.door.game, c.before + " 1:9D|8S");
    t.door.game.drawCount = c.drawCount;
    t.door.game.gameScore = 4;
    t.door.player.totalScore = 90;

    EXPECT_EQ(t.Run([&] { DrawFromStock(t.door); }), -1);

    EXPECT_EQ(PilesText(t.door.game), Canonical(c.after + " 1:9D|8S"));
    EXPECT_EQ(t.TakeCallerBytes(), c.bytes);
    EXPECT_EQ(t.door.game.gameScore, 4) << "drawing never scores";
    EXPECT_EQ(t.door.player.totalScore, 90);
  }
}

TEST(DrawFromStock, TurnedOverWasteIsDrawnAgainInTheSameOrder) {
  TestDoor t;
  t.OpenRemote();
  t.door.game.drawCount = 3;
  SetPiles(t.door.game, "9:AHAC2H2C");
  DrawFromStock(t.door);  // AH AC 2H
  DrawFromStock(t.door);  // 2C
  DrawFromStock(t.door);  // turned over
  // The third call only turns the waste over and draws nothing. The four cards keep their order,
  // so AH is again the first to be drawn.
  EXPECT_EQ(PilesText(t.door.game), "9:AHAC2H2C");
  // Discards the output of the first three calls, so that the comparison below sees the fourth
  // alone.
  t.TakeCallerBytes();
  DrawFromStock(t.door);
  EXPECT_EQ(PilesText(t.door.game), "8:AHAC2H 9:2C");
  EXPECT_EQ(t.TakeCallerBytes(),
            Picture('8', 0, "2H", 0) + WasteCountBytes(3) + StockCountBytes(1));
}

TEST(DrawFromStock, CallerSeesTheTurnOverOnTheBoard) {
  // On the caller's screen: after the turn-over the stock shows the back
  // and the waste the empty picture; with both empty, both show it.
  const unsigned char kShade = 0xB0, kDiamond = 0x04;
  struct Case {
    std::string piles;
    unsigned char stockCell;
    const char* stockCount;
  };
  // With both piles empty the stock gets the back first and then the empty picture over it, so the
  // last one painted must be what stays.
  for (const Case& c : {Case{std::string("8:") + kTen, kDiamond, "(10)"},
                        Case{"", kShade, " (0)"}}) {
    SCOPED_TRACE(c.piles);
    TestDoor t;
    t.OpenRemote();
    t.door.game.drawCount = 3;
    SetPiles(t.door.game, c.piles + " 1:KS");
    // The whole board goes out before the draw, and the model takes both outputs together, so the
    // cells show what the draw left on a painted board.
    DrawBoard(t.door);
    DrawFromStock(t.door);
    ScreenModel screen;
    screen.Feed(t.TakeCallerBytes());
    // Four rows of five cells cover a card picture: the waste starts at column 15, the stock at
    // column 7.
    for (int row = 16; row <= 19; ++row) {
      for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(screen.At(row, 15 + col).ch, kShade) << row << "," << col;
        EXPECT_EQ(screen.At(row, 7 + col).ch, c.stockCell) << row << "," << col;
      }
    }
    // Both counts fill four cells, the stock's padded on the left and the waste's on the right, so
    // a leftover digit of an older count would show.
    EXPECT_EQ(screen.Text(17, 3, 4), c.stockCount);
    EXPECT_EQ(screen.Text(17, 20, 4), "(0) ");
  }
}

}  // namespace
}  // namespace quentar::test
