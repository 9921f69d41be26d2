// The terminal mode of the tests' screen model, which the end-to-end tests
// use for the sysop's console: a wrong model would hide faults of the
// console's status line and clears, or invent them.
#include <gtest/gtest.h>

#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

using Mode = ScreenModel::Mode;

TEST(ScreenModelTerminal, WritingColumn80OfTheLastRowDoesNotScroll) {
  ScreenModel s(Mode::kTerminal);
  s.Feed(
      "top\x1b"
      "7\x1b[25;76Hmin. \x1b"
      "8");
  EXPECT_EQ(s.Trimmed(1), "top");
  EXPECT_EQ(s.Text(25, 76, 4), "min.");
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorCol(), 4);
  // The caller's ANSI.SYS screen, by contrast, scrolls at once.
  ScreenModel dos;
  dos.Feed("top\x1b[25;76Hmin. ");
  EXPECT_EQ(dos.Trimmed(1), "");
}

TEST(ScreenModelTerminal, PendingWrapGoesToTheNextRowOnTheNextCharacter) {
  ScreenModel s(Mode::kTerminal);
  s.Feed("\x1b[3;80HAB");
  EXPECT_EQ(s.Text(3, 80, 1), "A");
  EXPECT_EQ(s.Text(4, 1, 1), "B");
  s.Feed("\x1b[5;80HC\rD");  // CR cancels the wrap
  EXPECT_EQ(s.Text(5, 1, 1), "D");
  EXPECT_EQ(s.Trimmed(6), "");
}

TEST(ScreenModelTerminal, ScrollingRegionKeepsTheRowsOutsideIt) {
  ScreenModel s(Mode::kTerminal);
  s.Feed("\x1b[25;1Hstatus\x1b[1;24r\x1b[1;1Hfirst\x1b[24;1Hlast\n");
  EXPECT_EQ(s.Trimmed(1), "");  // "first" scrolled away
  EXPECT_EQ(s.Trimmed(23), "last");
  EXPECT_EQ(s.Trimmed(24), "");
  EXPECT_EQ(s.Trimmed(25), "status");
  s.Feed("\x1b[r\x1b[25;1H\n");  // reset: the whole screen scrolls again
  EXPECT_EQ(s.Trimmed(24), "status");
}

TEST(ScreenModelTerminal, PartialErasesKeepTheCursorAndTheOtherRows) {
  struct Case {
    const char* erase;
    const char* row2;
    const char* row3;
    const char* row4;
  } cases[] = {
      {"\x1b[3;3H\x1b[1J", "", "   45", "abcde"},
      {"\x1b[3;3H\x1b[0J", "vwxyz", "12", ""},
      {"\x1b[3;3H\x1b[J", "vwxyz", "12", ""},
      {"\x1b[3;3H\x1b[2J", "", "", ""},
  };
  for (const Case& c : cases) {
    ScreenModel s(Mode::kTerminal);
    s.Feed("\x1b[2;1Hvwxyz\x1b[3;1H12345\x1b[4;1Habcde");
    s.Feed(c.erase);
    EXPECT_EQ(s.Trimmed(2), c.row2) << c.erase + 1;
    EXPECT_EQ(s.Trimmed(3), c.row3) << c.erase + 1;
    EXPECT_EQ(s.Trimmed(4), c.row4) << c.erase + 1;
    EXPECT_EQ(s.cursorRow(), 3);
    EXPECT_EQ(s.cursorCol(), 3);
  }
}

TEST(ScreenModelTerminal, SavingTheCursorSavesTheColours) {
  for (const char* save : {"\x1b"
                           "7",
                           "\x1b[s"}) {
    std::string restore = save[1] == '7' ? "\x1b"
                                           "8"
                                         : "\x1b[u";
    ScreenModel s(Mode::kTerminal);
    s.Feed(std::string("\x1b[0;1;33m") + save +
           "\x1b[25;70H\x1b[0;30;47m29.98" + restore + "X");
    EXPECT_EQ(s.At(1, 1).fg, 3) << save + 1;
    EXPECT_TRUE(s.At(1, 1).bold);
    EXPECT_EQ(s.At(25, 70).bg, 7);
  }
}

}  // namespace
}  // namespace quentar::test
