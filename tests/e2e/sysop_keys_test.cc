// The sysop's keys through a real console: a pseudo-terminal that sends
// what a terminal sends for them.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/visit_support.h"

namespace quentar::test {
namespace {

constexpr size_t kNotFound = std::string::npos;

class SysopAtTheConsole : public DoorTest {};

// Alt-C as a terminal sends it (ESC c) opens the chat on both sides; what
// either side types shows on both; Esc at the console ends it and the board
// comes back; the visit then goes on to its goodbye.
TEST_F(SysopAtTheConsole, AltCChatsAndEscGivesTheBoardBack) {
  WriteFiles(ConfigFile(), DoorSys().Text());
  Launch({});
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.errors();
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);

  door.Pause(0.05);
  door.TypeConsole(
      "\x1b"
      "c");
  at = door.WaitForCaller("Your sysop would like a word with you.", 10, at);
  ASSERT_NE(at, kNotFound) << door.caller();
  door.TypeConsole("hello\r");
  at = door.WaitForCaller("hello", 10, at);
  ASSERT_NE(at, kNotFound);
  door.SendCaller("hi there");
  ASSERT_NE(door.WaitForConsole("hi there", 10), kNotFound)
      << door.ConsoleCp437();
  door.Pause(0.1);
  door.TypeConsole("\x1b");  // a lone Esc ends the chat
  at = door.WaitForCaller(kBoardEnd, 10, at);
  ASSERT_NE(at, kNotFound) << "the board is drawn again";

  at = Answer("Q", kPlayAgain, at);
  ASSERT_NE(at, kNotFound);
  at = Answer("n", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound);
  door.Pause(0.05);
  door.SendCaller("n");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
}

// Alt-H (ESC h) ends the visit at once as a hang-up: the player is saved,
// there is no high-score question.
TEST_F(SysopAtTheConsole, AltHEndsTheVisitAsAHangUp) {
  WriteFiles(ConfigFile(), DoorSys().Text());
  Launch({});
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound);
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);
  door.Pause(0.05);
  door.TypeConsole(
      "\x1b"
      "h");
  int status = door.Wait(5);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  EXPECT_EQ(door.caller().find(kHighScoreOffer, at), kNotFound);
  EXPECT_NE(door.caller().find("Thank you for playing", at), kNotFound);
  EXPECT_NE(dir.Read("QUENTAR.LOG").find(": hang-up by the sysop (Alt-H)\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quentar::test
