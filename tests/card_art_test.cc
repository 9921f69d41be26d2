#include "render/card_art.h"

#include <gtest/gtest.h>

#include <string>

#include "session/terminal.h"
#include "tests/support/card_literals.h"
#include "tests/support/fakes.h"
#include "tests/support/paint.h"

namespace quentar::test {
namespace {

struct PictureCase {
  const char* code;
  const std::string* picture;
};

TEST(CardPicture, MatchesTheDrawnPicturesByteForByte) {
  const PictureCase cases[] = {
      {"AC", &kPicAC}, {"TS", &kPicTS}, {"QD", &kPicQD}, {"7H", &kPic7H},
      {"BK", &kPicBK}, {"NA", &kPicNA}, {"NK", &kPicNK},
  };
  for (const PictureCase& c : cases) {
    EXPECT_EQ(CardPicture(c.code), *c.picture) << c.code;
  }
  EXPECT_EQ(std::string(kBlankRow), kBlank);
}

TEST(CardPicture, UnknownCodesHaveNoPicture) {
  for (const char* code : {"", "ah", "Ah", "aH", "1C", "AX", "A", "ACx", "10S",
                           "bk", "NA ", " NK"}) {
    EXPECT_EQ(CardPicture(code), "") << '"' << code << '"';
  }
}

// Every face, drawn on a screen: the rank and suit top left, the suit in the
// middle of rows 2 and 3, the rank bottom right, the suit's colour on white,
// all 20 cells and nothing beside them.
TEST(CardPicture, EveryFaceFollowsTheLayoutRule) {
  const std::string suits = "CSDH";
  const char symbols[] = {'\x05', '\x06', '\x04', '\x03'};
  for (size_t s = 0; s < 4; ++s) {
    for (char rank : std::string("A23456789TJQK")) {
      const std::string code{rank, suits[s]};
      const std::string label = rank == 'T' ? "10" : std::string(1, rank);
      const std::string sym(1, symbols[s]);
      ScreenModel screen;
      screen.Feed("\x1b[5;10H");
      screen.Feed(CardPicture(code));

      std::string top = label + sym;
      top.resize(5, ' ');
      EXPECT_EQ(screen.Text(5, 10, 5), top) << code;
      EXPECT_EQ(screen.Text(6, 10, 5), "  " + sym + "  ") << code;
      EXPECT_EQ(screen.Text(7, 10, 5), "  " + sym + "  ") << code;
      EXPECT_EQ(screen.Text(8, 10, 5),
                std::string(5 - label.size(), ' ') + label)
          << code;
      const int fg = s < 2 ? 0 : 1;  // black clubs and spades, red others
      for (int row = 5; row <= 8; ++row) {
        for (int col = 10; col <= 14; ++col) {
          EXPECT_EQ(screen.At(row, col).fg, fg) << code << " " << row;
          EXPECT_EQ(screen.At(row, col).bg, 7) << code << " " << row;
          EXPECT_FALSE(screen.At(row, col).bold) << code;
        }
        EXPECT_EQ(screen.At(row, 9).bg, 0) << code;   // left of the card
        EXPECT_EQ(screen.At(row, 15).bg, 0) << code;  // right of it
      }
      EXPECT_EQ(screen.At(9, 10).bg, 0) << code;
      EXPECT_EQ(screen.cursorRow(), 8) << code;
      EXPECT_EQ(screen.cursorCol(), 15) << code;
    }
  }
}

TEST(DrawCard, SendsThePictureToBothSides) {
  TestDoor t;
  t.OpenRemote();
  EXPECT_EQ(t.Run([&] { DrawCard(t.door, "QD", 0); }), -1);
  EXPECT_EQ(t.TakeCallerBytes(), kPicQD);
  EXPECT_EQ(t.console.out, kPicQD);
}

// "BK" with two blank rows at row 6, column 46: the back on rows 6 to 9, then
// rows 10 and 11 of the same five columns wiped to default blanks; the cells
// beside them keep what they had.
TEST(DrawCard, BlankRowsWipeTheRowsBelowThePicture) {
  TestDoor t;
  t.OpenRemote();
  ScreenModel screen;
  for (int row = 2; row <= 14; ++row) {
    screen.Feed("\x1b[" + std::to_string(row) + ";44H\x1b[0;33;41mXXXXXXXXX");
  }
  screen.Feed("\x1b[6;46H");
  ASSERT_EQ(t.Run([&] { DrawCard(t.door, "BK", 2); }), -1);
  const std::string sent = t.TakeCallerBytes();
  EXPECT_EQ(sent, kPicBK + kBlank + kBlank);
  screen.Feed(sent);

  for (int row = 6; row <= 9; ++row) {
    EXPECT_EQ(screen.Text(row, 44, 9), "XX\x04\x04\x04\x04\x04XX") << row;
    EXPECT_EQ(screen.At(row, 46).fg, 4);
    EXPECT_EQ(screen.At(row, 50).bg, 6);
  }
  for (int row = 10; row <= 11; ++row) {
    EXPECT_EQ(screen.Text(row, 44, 9), "XX     XX") << row;
    EXPECT_EQ(screen.At(row, 46).bg, 0) << row;
    EXPECT_EQ(screen.At(row, 50).fg, 7) << row;
    EXPECT_EQ(screen.At(row, 45).bg, 1) << row;  // untouched neighbour
  }
  EXPECT_EQ(screen.Text(5, 44, 9), "XXXXXXXXX");
  EXPECT_EQ(screen.Text(12, 44, 9), "XXXXXXXXX");
}

TEST(DrawCard, EmptiedColumnShowsTheEmptyMarkAndBlanksBelow) {
  TestDoor t;
  t.OpenRemote();
  ScreenModel screen;
  for (int row = 2; row <= 9; ++row) {
    screen.Feed("\x1b[" + std::to_string(row) + ";32HXXXXX");
  }
  screen.Feed("\x1b[2;32H");
  ASSERT_EQ(t.Run([&] { DrawCard(t.door, "NK", 3); }), -1);
  screen.Feed(t.TakeCallerBytes());
  for (int row = 2; row <= 5; ++row) {
    EXPECT_EQ(screen.Text(row, 32, 5), std::string(5, '\xB0')) << row;
    EXPECT_EQ(screen.At(row, 32).fg, 0);
    EXPECT_TRUE(screen.At(row, 32).bold);
  }
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(screen.Text(row, 32, 5), "     ") << row;
  }
  EXPECT_EQ(screen.Text(9, 32, 5), "XXXXX");
}

// A covered card keeps only its top row in view.
TEST(DrawCard, CardDrawnOneRowLowerHidesAllButTheTopRow) {
  TestDoor t;
  t.OpenRemote();
  ASSERT_EQ(t.Run([&] {
    Show(t.door, "\x1b[2;39H");
    DrawCard(t.door, "TS", 0);
    Show(t.door, "\x1b[3;39H");
    DrawCard(t.door, "QD", 0);
  }),
            -1);
  ScreenModel screen;
  screen.Feed(t.TakeCallerBytes());
  EXPECT_EQ(screen.Text(2, 39, 5), "10\x06  ");
  EXPECT_EQ(screen.At(2, 39).fg, 0);
  EXPECT_EQ(screen.Text(3, 39, 5), "Q\x04   ");
  EXPECT_EQ(screen.At(3, 39).fg, 1);
  EXPECT_EQ(screen.Text(6, 39, 5), "    Q");
  EXPECT_EQ(screen.Trimmed(7), "");
}

TEST(DrawCard, UnknownCodeSendsNothingButStillChecksTheSession) {
  for (const char* code : {"", "ah"}) {
    TestDoor t;
    t.OpenRemote();
    EXPECT_EQ(t.Run([&] { DrawCard(t.door, code, 0); }), -1);
    EXPECT_EQ(t.TakeCallerBytes(), "") << code;
    EXPECT_EQ(t.console.out, "") << code;

    // The session check runs even though nothing was drawn: a dropped
    // carrier ends the visit right here.
    TestDoor gone;
    gone.OpenRemote();
    gone.line.carrier = false;
    EXPECT_EQ(gone.Run([&] { DrawCard(gone.door, code, 0); }), kExitGoodbye)
        << code;
  }
}

TEST(DrawCard, UnknownCodeStillWritesTheBlankRows) {
  TestDoor t;
  t.OpenRemote();
  ASSERT_EQ(t.Run([&] { DrawCard(t.door, "", 2); }), -1);
  EXPECT_EQ(t.TakeCallerBytes(), kBlank + kBlank);
}

}  // namespace
}  // namespace quentar::test
