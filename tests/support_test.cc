#include <gtest/gtest.h>

#include "tests/support/fakes.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

TEST(ScreenModel, PlacesTextAndColours) {
  ScreenModel s;
  s.Feed("\x1b[2;3H\x1b[0;1;31mAB\x1b[0mC");
  EXPECT_EQ(s.Text(2, 3, 3), "ABC");
  EXPECT_EQ(s.At(2, 3).fg, 1);
  EXPECT_TRUE(s.At(2, 3).bold);
  EXPECT_FALSE(s.At(2, 5).bold);
  EXPECT_EQ(s.cursorRow(), 2);
  EXPECT_EQ(s.cursorCol(), 6);
}

TEST(ScreenModel, ClearHomesAndColumn80Wraps) {
  ScreenModel s;
  s.Feed("\x1b[5;5Hx\x1b[2J");
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorCol(), 1);
  EXPECT_EQ(s.Trimmed(5), "");
  s.Feed("\x1b[3;80HZ");
  EXPECT_EQ(s.cursorRow(), 4);
  EXPECT_EQ(s.cursorCol(), 1);
}

TEST(FakeEvents, WaitStopsAtTheNextScriptedInput) {
  TestDoor t;
  double start = t.clock.mono;
  t.line.Send("x", 2.0);
  t.events.WaitForInput(10);
  EXPECT_DOUBLE_EQ(t.clock.mono, start + 2.0);
  t.events.WaitForInput(0.25);
  EXPECT_DOUBLE_EQ(t.clock.mono, start + 2.25);
}

}  // namespace
}  // namespace quentar::test
