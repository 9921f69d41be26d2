/*
 * Checks the drawing of the game board in two ways: the exact bytes sent, and the picture a
 * ScreenModel holds after it has been fed those bytes. The byte checks pin order and colour
 * changes; the picture checks pin what the caller sees, whatever sequence produced it. Drawing
 * runs through TestDoor's Run, which gives -1 when the action comes back normally and another
 * value when it ended the visit. The caller's line and the local console are captured separately,
 * because a full redraw clears the two in different ways.
 */
#include "render/board.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/card_literals.h"
#include "tests/support/fakes.h"
#include "tests/support/paint.h"

namespace quentar::test {
namespace {

// The text carries no cursor move, so it lands on row 1 only because the clear before it leaves
// the cursor at the top left. Twelve blanks put the 0 in column 13, twenty more put the 1 in
// column 34, and the rest follow every seven columns.
const char kLabels[] =
    "\x1b[0;1m            0                    1      2      3      4      5"
    "      6      7";
// The value fields are skipped with a cursor-right move, not filled with blanks, so the values
// have to be sent after the boxes. In the first box "Played:" takes columns 3-9 and the move of 8
// goes from column 10 to the right edge in 18.
const char kBoxes[] =
    "\x1b[7;2H\x1b[0;1;34m\xDA\xC4\x1b[33mGAMES\x1b[34m"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"
    "\x1b[8;2H\xB3\x1b[0;1mPlayed:\x1b[8C\x1b[34m\xB3"
    "\x1b[9;2H\xB3\x1b[0;1mWon:\x1b[11C\x1b[34m\xB3"
    "\x1b[10;2H\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xD9"
    "\x1b[11;2H\xDA\xC4\x1b[33mSCORE\x1b[34m"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"
    "\x1b[12;2H\xB3\x1b[0;1mThis Game:\x1b[5C\x1b[34m\xB3"
    "\x1b[13;2H\xB3\x1b[0;1mTotal:\x1b[9C\x1b[34m\xB3"
    "\x1b[14;2H\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xD9";
const char kTitleAndHelp[] =
    "\x1b[0;1;35m\x1b[21;8HQUENTAR  v1.2"
    "\x1b[22;2H\x1b[0;1;37mI = \x1b[33mInstructions  \x1b[37m# = "
    "\x1b[33mMove Card"
    "\x1b[23;2H\x1b[0;1;37mR = \x1b[33mRedraw Screen \x1b[37mQ = \x1b[33mQuit"
    "\x1b[24;2H\x1b[0;1;37m SPACE/ENTER = \x1b[33mDraw Card(s)";

// Any code without a branch gets the picture of 7H, so a deal that turns up another card needs its
// own branch here.
const std::string& Picture(const std::string& code) {
  if (code == "AC") return kPicAC;
  if (code == "TS") return kPicTS;
  if (code == "QD") return kPicQD;
  return kPic7H;
}

// Row comes first and both count from 1: At(3, 39) gives the address "3;39".
std::string At(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// A door with the dealt game and a player who has played 3 games, won 1 and
// scored 57 in all.
struct BoardDoor : TestDoor {
  BoardDoor() {
    OpenRemote();
    door.game = DealtGame();
    door.player.gamesPlayed = 3;
    door.player.gamesWon = 1;
    door.player.totalScore = 57;
  }
  // Gives the caller's view: all bytes on the line so far go into a fresh model. The check is an
  // EXPECT because an ASSERT returns without a value, which a function returning ScreenModel does
  // not allow.
  ScreenModel Draw() {
    EXPECT_EQ(Run([&] { DrawBoard(door); }), -1);
    ScreenModel screen;
    screen.Feed(line.out);
    return screen;
  }
};

// The expected string is built in sending order, so moving a step in DrawBoard fails here even if
// the finished picture is the same.
TEST(DrawBoard, SendsTheDealtBoardInItsFixedOrder) {
  BoardDoor t;
  std::string board = kLabels;
  board += "\x1b[15;17H8";
  for (const char* slot :
       {"\x1b[2;2H", "\x1b[2;8H", "\x1b[2;14H", "\x1b[2;20H"}) {
    board += slot + kPicNA;
  }
  // Column k has k - 1 backs, each one row lower than the last, and then its open card. For k = 7
  // the column is 32 + 7 * 6 = 74, the backs start on rows 2-7 and the open card on row 8. Later
  // cards overwrite earlier ones, so the backs must go first.
  for (int k = 1; k <= 7; ++k) {
    const int col = 32 + 7 * (k - 1);
    for (int j = 0; j < k - 1; ++j) board += At(2 + j, col) + kPicBK;
    board += At(2 + k - 1, col) + Picture(kDealtTops[k]);
  }
  board += "\x1b[16;7H" + kPicBK;
  board += "\x1b[16;15H" + kPicNK;
  board += kBoxes;
  board += "\x1b[0;1;34m\x1b[17;20H(\x1b[31m0\x1b[34m) ";
  board += "\x1b[0;1;34m\x1b[17;3H(\x1b[31m24\x1b[34m)";
  board += "\x1b[8;10H\x1b[0;32m      3";
  board += "\x1b[9;10H\x1b[0;32m      1";
  board += "\x1b[12;14H\x1b[0;32m  0";
  board += "\x1b[13;10H\x1b[0;32m     57";
  board += kTitleAndHelp;

  // Put on the local screen before the draw, so that the last check proves the local clear spared
  // row 25.
  t.console.screen.WriteCells(25, 1, "STATUS LINE", 0, 7);
  ASSERT_EQ(t.Run([&] { DrawBoard(t.door); }), -1);
  EXPECT_EQ(t.TakeCallerBytes(), "\x1b[2J" + board);
  // Locally the text area is cleared instead, and row 25 stays.
  EXPECT_EQ(t.console.out, board);
  // The local clear leaves no bytes in console.out, so it has to be counted separately.
  EXPECT_EQ(t.console.clears, 1);
  EXPECT_EQ(t.console.screen.Text(25, 1, 11), "STATUS LINE");
}

TEST(DrawBoard, CallerSeesLabelsSlotsBoxesCountsAndHelp) {
  BoardDoor t;
  ScreenModel s = t.Draw();

  // Column labels, bright white, over the foundations and each column.
  const int labelCols[] = {13, 34, 41, 48, 55, 62, 69, 76};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s.At(1, labelCols[i]).ch, '0' + i) << i;
    EXPECT_TRUE(s.At(1, labelCols[i]).bold);
    EXPECT_EQ(s.At(1, labelCols[i]).fg, 7);
  }
  // The last label stands in column 76, so a length of 76 also shows that nothing follows it.
  EXPECT_EQ(s.Trimmed(1).size(), 76u);
  EXPECT_EQ(s.Text(15, 17, 1), "8");

  // Empty foundations.
  for (int col : {2, 8, 14, 20}) {
    EXPECT_EQ(s.Text(2, col, 5), "A\xB0\xB0\xB0\xB0") << col;
    // The literal is split before the A because A is a hex digit and would otherwise be read as
    // part of the \xB0 escape.
    EXPECT_EQ(s.Text(5, col, 5),
              "\xB0\xB0\xB0\xB0"
              "A")
        << col;
  }
  EXPECT_EQ(s.Text(2, 7, 1), " ");  // the gaps between them stay empty

  // Column 7: the tops of six backs on rows 2-7, the whole card on 8-11.
  for (int row = 2; row <= 7; ++row) {
    EXPECT_EQ(s.Text(row, 74, 5), "\x04\x04\x04\x04\x04") << row;
    EXPECT_EQ(s.At(row, 74).bg, 6);
  }
  EXPECT_EQ(s.Text(8, 74, 5), "7\x03   ");
  EXPECT_EQ(s.Text(9, 74, 5), "  \x03  ");
  EXPECT_EQ(s.Text(11, 74, 5), "    7");
  EXPECT_EQ(s.At(11, 78).fg, 1);
  EXPECT_EQ(s.At(11, 78).bg, 7);
  // A card is four rows high, so one that starts on row 8 must leave row 12 blank.
  EXPECT_EQ(s.Text(12, 74, 5), "     ");
  // Column 1: its single card whole on rows 2-5.
  EXPECT_EQ(s.Text(2, 32, 5), "A\x05   ");
  EXPECT_EQ(s.Text(5, 32, 5), "    A");
  EXPECT_EQ(s.Text(6, 32, 5), "     ");

  // Stock shows the back, the empty waste the empty mark.
  EXPECT_EQ(s.Text(16, 7, 5), "\x04\x04\x04\x04\x04");
  EXPECT_EQ(s.Text(19, 7, 5), "\x04\x04\x04\x04\x04");
  EXPECT_EQ(s.Text(16, 15, 5), "\xB0\xB0\xB0\xB0\xB0");
  EXPECT_EQ(s.Text(19, 15, 5), "\xB0\xB0\xB0\xB0\xB0");

  // The boxes: bright blue frame, bright yellow titles, bright white labels,
  // green values.
  const std::string nine(9, '\xC4');
  EXPECT_EQ(s.Text(7, 2, 17), "\xDA\xC4GAMES" + nine + "\xBF");
  EXPECT_EQ(s.Text(8, 2, 17), "\xB3Played:      3 \xB3");
  EXPECT_EQ(s.Text(9, 2, 17), "\xB3Won:         1 \xB3");
  EXPECT_EQ(s.Text(10, 2, 17), "\xC0" + std::string(15, '\xC4') + "\xD9");
  EXPECT_EQ(s.Text(11, 2, 17), "\xDA\xC4SCORE" + nine + "\xBF");
  EXPECT_EQ(s.Text(12, 2, 17), "\xB3This Game:   0 \xB3");
  EXPECT_EQ(s.Text(13, 2, 17), "\xB3Total:      57 \xB3");
  EXPECT_EQ(s.Text(14, 2, 17), "\xC0" + std::string(15, '\xC4') + "\xD9");
  for (int row = 7; row <= 14; ++row) {
    EXPECT_EQ(s.At(row, 2).fg, 4) << row;
    EXPECT_TRUE(s.At(row, 2).bold) << row;
    EXPECT_EQ(s.At(row, 18).fg, 4) << row;
    EXPECT_TRUE(s.At(row, 18).bold) << row;
  }
  EXPECT_EQ(s.At(7, 4).fg, 3);
  EXPECT_TRUE(s.At(7, 4).bold);
  EXPECT_EQ(s.At(11, 8).fg, 3);
  EXPECT_EQ(s.At(8, 3).fg, 7);
  EXPECT_TRUE(s.At(8, 3).bold);
  for (int row : {8, 9, 13}) {
    EXPECT_EQ(s.At(row, 16).fg, 2) << row;
    EXPECT_FALSE(s.At(row, 16).bold) << row;
  }
  EXPECT_EQ(s.At(12, 16).fg, 2);

  // Counts: stock "(24)" in columns 3-6, waste "(0)" from column 20.
  EXPECT_EQ(s.Text(17, 3, 4), "(24)");
  EXPECT_EQ(s.Text(17, 20, 4), "(0) ");
  EXPECT_EQ(s.At(17, 4).fg, 1);
  EXPECT_EQ(s.At(17, 3).fg, 4);

  // Title and key help.
  EXPECT_EQ(s.Text(21, 8, 13), "QUENTAR  v1.2");
  EXPECT_EQ(s.At(21, 8).fg, 5);
  EXPECT_TRUE(s.At(21, 8).bold);
  EXPECT_EQ(s.Trimmed(22), " I = Instructions  # = Move Card");
  EXPECT_EQ(s.Trimmed(23), " R = Redraw Screen Q = Quit");
  EXPECT_EQ(s.Trimmed(24), "  SPACE/ENTER = Draw Card(s)");
  EXPECT_EQ(s.At(22, 2).fg, 7);
  EXPECT_EQ(s.At(22, 6).fg, 3);
  // The last help text starts in column 2 and is 27 characters long, which leaves the cursor in
  // column 29.
  EXPECT_EQ(s.cursorRow(), 24);
  EXPECT_EQ(s.cursorCol(), 29);
  EXPECT_EQ(s.Trimmed(25), "");
}

TEST(DrawBoard, ShowsTopCardsAndEmptyMarksOfAGameInProgress) {
  BoardDoor t;
  GameState& g = t.door.game;
  // A pile is a string of two characters per card with the top card last, so "AH2H" shows the two.
  g.foundation[1] = "AH2H";  // hearts
  g.foundation[4] = "AC";    // clubs
  // Both halves of the column must be emptied; a face-down card left here would keep the empty
  // mark from showing.
  g.faceDown[3] = "";
  g.faceUp[3] = "";      // an empty column
  g.faceUp[5] = "QDTS";  // a run of two on four face-down cards
  g.stock = "";
  g.waste() = "2C3C4C";  // three drawn at once: only the top shows
  ScreenModel s = t.Draw();

  EXPECT_EQ(s.Text(2, 2, 5), "2\x03   ");
  EXPECT_EQ(s.At(2, 2).fg, 1);
  EXPECT_EQ(s.Text(2, 8, 5), "A\xB0\xB0\xB0\xB0");
  EXPECT_EQ(s.Text(2, 20, 5), "A\x05   ");

  for (int row = 2; row <= 5; ++row)
    EXPECT_EQ(s.Text(row, 46, 5), std::string(5, '\xB0')) << row;
  EXPECT_EQ(s.Text(6, 46, 5), "     ");

  // Four backs start on rows 2-5, so the queen starts on row 6 and the ten on row 7. The ten
  // covers all but the queen's top row. Its code is T, but the card shows 10.
  EXPECT_EQ(s.Text(6, 60, 5), "Q\x04   ");  // covered: top row only
  EXPECT_EQ(s.Text(7, 60, 5), "10\x06  ");
  EXPECT_EQ(s.Text(10, 60, 5), "   10");

  EXPECT_EQ(s.Text(16, 7, 5), std::string(5, '\xB0'));
  EXPECT_EQ(s.Text(16, 15, 5), "4\x05   ");
  EXPECT_EQ(s.Text(19, 15, 5), "    4");
  EXPECT_EQ(s.Text(17, 3, 4), " (0)");
  EXPECT_EQ(s.Text(17, 20, 4), "(3) ");
}

// The first session check comes right after the labels: a caller whose time
// is up sees the labels and then the out-of-time message, no cards.
TEST(DrawBoard, ChecksTheSessionBeforeDrawingCards) {
  BoardDoor t;
  // 200 seconds is under the five minutes that an enforcing check asks for, so the draw ends the
  // visit and Run does not give -1.
  SetSecondsLeft(t.door.session, "200");
  EXPECT_NE(t.Run([&] { DrawBoard(t.door); }), -1);
  const std::string sent = t.TakeCallerBytes();
  const std::string start = std::string("\x1b[2J") + kLabels + "\x1b[15;17H8";
  ASSERT_EQ(sent.substr(0, start.size()), start);
  const std::string outOfTime = "\x1b[2J\x1b[10;7H";
  EXPECT_EQ(sent.substr(start.size(), outOfTime.size()), outOfTime);
  // The empty foundation marks are the first thing sent after the labels, so their absence shows
  // that the check came before any pile was drawn.
  EXPECT_EQ(sent.find(kPicNA), std::string::npos);
}

struct CursorCase {
  char pile;
  int offset;
  const char* cursor;
};

// Only the seven columns use the offset: pile 3 with offset 4 gives row 2 + 4 = 6, column 32 + 7 *
// 2 = 46, while A with offset 7 stays on row 2. Letters are case-sensitive, and an unknown pile
// gives an empty string, so nothing is sent and the cursor stays put.
TEST(GotoPile, PlacesTheCursorOnTheSlot) {
  const CursorCase cases[] = {
      {'3', 4, "\x1b[6;46H"},
      {'A', 7, "\x1b[2;2H"},
      {'B', 0, "\x1b[2;8H"},
      {'C', 3, "\x1b[2;14H"},
      {'D', 0, "\x1b[2;20H"},
      {'1', 0, "\x1b[2;32H"},
      {'2', 1, "\x1b[3;39H"},
      {'4', 0, "\x1b[2;53H"},
      {'5', 9, "\x1b[11;60H"},
      {'6', 0, "\x1b[2;67H"},
      {'7', 18, "\x1b[20;74H"},
      {'8', 5, "\x1b[16;15H"},
      {'9', 2, "\x1b[16;7H"},
      {'0', 0, ""},
      {'E', 0, ""},
      {'a', 0, ""},
      {'\0', 0, ""},
  };
  for (const CursorCase& c : cases) {
    // A new door for each case, because console.out is compared whole and would still hold the
    // bytes of the case before.
    TestDoor t;
    t.OpenRemote();
    EXPECT_EQ(PileCursor(c.pile, c.offset), c.cursor) << c.pile;
    ASSERT_EQ(t.Run([&] { GotoPile(t.door, c.pile, c.offset); }), -1);
    EXPECT_EQ(t.TakeCallerBytes(), c.cursor) << c.pile;
    EXPECT_EQ(t.console.out, c.cursor) << c.pile;
  }
}

struct CountCase {
  int cards;
  const char* bytes;
  const char* columns3to6;
};

TEST(ShowStockCount, EndsInColumnSixForOneAndTwoDigits) {
  // A one-digit count gets a blank in front. It keeps the closing parenthesis in column 6 and
  // wipes the opening one that a two-digit count left in column 3.
  const CountCase cases[] = {
      {24, "\x1b[0;1;34m\x1b[17;3H(\x1b[31m24\x1b[34m)", "(24)"},
      {10, "\x1b[0;1;34m\x1b[17;3H(\x1b[31m10\x1b[34m)", "(10)"},
      {9, "\x1b[0;1;34m\x1b[17;3H (\x1b[31m9\x1b[34m)", " (9)"},
      {0, "\x1b[0;1;34m\x1b[17;3H (\x1b[31m0\x1b[34m)", " (0)"},
  };
  for (const CountCase& c : cases) {
    TestDoor t;
    t.OpenRemote();
    // Only the length matters to the count, two characters a card: 24 cards are 48 characters, and
    // the x's need not be real cards.
    t.door.game.stock = std::string(static_cast<size_t>(c.cards) * 2, 'x');
    ASSERT_EQ(t.Run([&] { ShowStockCount(t.door); }), -1);
    const std::string sent = t.TakeCallerBytes();
    EXPECT_EQ(sent, c.bytes) << c.cards;
    ScreenModel s;
    s.Feed(sent);
    EXPECT_EQ(s.Text(17, 3, 4), c.columns3to6) << c.cards;
    EXPECT_EQ(s.At(17, 6).fg, 4);
    EXPECT_EQ(s.At(17, 5).fg, 1);
    EXPECT_TRUE(s.At(17, 5).bold);
  }
}

TEST(ShowWasteCount, DroppingToOneDigitLeavesNoStrayParenthesis) {
  TestDoor t;
  t.OpenRemote();
  // One model takes both outputs in turn, so anything the shorter count fails to overwrite would
  // still be visible.
  ScreenModel s;
  t.door.game.waste() = std::string(20, 'x');
  ASSERT_EQ(t.Run([&] { ShowWasteCount(t.door); }), -1);
  const std::string ten = t.TakeCallerBytes();
  EXPECT_EQ(ten, "\x1b[0;1;34m\x1b[17;20H(\x1b[31m10\x1b[34m) ");
  s.Feed(ten);
  EXPECT_EQ(s.Text(17, 20, 5), "(10) ");

  t.door.game.waste() = std::string(18, 'x');
  ASSERT_EQ(t.Run([&] { ShowWasteCount(t.door); }), -1);
  s.Feed(t.TakeCallerBytes());
  // "(10)" had its closing parenthesis in column 23. "(9)" ends in column 22, and the blank sent
  // after it wipes column 23.
  EXPECT_EQ(s.Text(17, 20, 5), "(9)  ");
  EXPECT_EQ(s.At(17, 21).fg, 1);
  EXPECT_EQ(s.At(17, 22).fg, 4);
}

struct ScoreCase {
  float gameScore;
  int32_t total;
  const char* row12;  // columns 14-16
  const char* row13;  // columns 10-16
};

TEST(ShowScore, RightAlignsBothValues) {
  // A minus sign counts as part of the width: -40 in seven columns gets four blanks. The game
  // score is a float but is shown without a decimal point.
  const ScoreCase cases[] = {
      {0, 0, "  0", "      0"},
      {12, 57, " 12", "     57"},
      {52, 1234567, " 52", "1234567"},
      {5, -40, "  5", "    -40"},
  };
  for (const ScoreCase& c : cases) {
    TestDoor t;
    t.OpenRemote();
    t.door.game.gameScore = c.gameScore;
    t.door.player.totalScore = c.total;
    ASSERT_EQ(t.Run([&] { ShowScore(t.door); }), -1);
    const std::string sent = t.TakeCallerBytes();
    EXPECT_EQ(sent, std::string("\x1b[12;14H\x1b[0;32m") + c.row12 +
                        "\x1b[13;10H\x1b[0;32m" + c.row13);
    ScreenModel s;
    s.Feed(sent);
    EXPECT_EQ(s.Text(12, 14, 3), c.row12);
    EXPECT_EQ(s.Text(13, 10, 7), c.row13);
    EXPECT_EQ(s.At(13, 16).fg, 2);
  }
}

struct AlignCase {
  long value;
  int width;
  const char* text;
};

TEST(RightAligned, PadsToTheFieldAndShowsWiderNumbersWhole) {
  // The width is a minimum, never a limit: 12 in 3 gets one blank, while 1000 in 3 comes out
  // whole. A width of zero or below adds no blanks.
  const AlignCase cases[] = {
      {5, 7, "      5"},
      {0, 3, "  0"},
      {12, 3, " 12"},
      {999, 3, "999"},
      {1000, 3, "1000"},
      {1234567, 7, "1234567"},
      {12345678, 7, "12345678"},
      {-5, 3, " -5"},
      {-123, 3, "-123"},
      {INT32_MAX, 7, "2147483647"},
      {INT32_MIN, 7, "-2147483648"},
      {7, 0, "7"},
      {7, -3, "7"},
  };
  for (const AlignCase& c : cases) {
    EXPECT_EQ(RightAligned(c.value, c.width), c.text)
        << c.value << " in " << c.width;
  }
}

// A total with more digits than its field is shown whole from column 10 and
// the rest of the board stays as it is.
TEST(DrawBoard, TotalsWiderThanTheirFieldsAreShownWhole) {
  BoardDoor t;
  // From column 10, nine digits end in column 18, eight in column 17 and ten in column 19. The
  // checks after the draw look at rows and fields that these numbers must not shift.
  t.door.player.totalScore = 123456789;
  t.door.player.gamesPlayed = 10000000;
  t.door.player.gamesWon = INT32_MAX;
  ScreenModel s = t.Draw();
  EXPECT_EQ(s.Text(13, 10, 9), "123456789");
  EXPECT_EQ(s.Text(8, 10, 8), "10000000");
  EXPECT_EQ(s.Text(9, 10, 10), "2147483647");
  EXPECT_EQ(s.Text(12, 2, 17), "\xB3This Game:   0 \xB3");
  EXPECT_EQ(s.Text(14, 2, 17), "\xC0" + std::string(15, '\xC4') + "\xD9");
  EXPECT_EQ(s.Text(21, 8, 13), "QUENTAR  v1.2");
  EXPECT_EQ(s.Trimmed(24), "  SPACE/ENTER = Draw Card(s)");
}

}  // namespace
}  // namespace quentar::test
