/*
 * Checks the steps of a visit against fakes of the clock, the console, the caller's line and the
 * files: the cap on the time left, the refusal without ANSI, the questions after a game, the
 * closing down, and whole runs that join them. A test sets the door's state and queues the
 * caller's keys with their times before the step starts. Run then gives -1 when the step returned,
 * or the exit status when it ended the visit. What counts afterwards is the bytes on the caller's
 * line, the local screen, the files and the door's fields. BoardVisit adds the configuration and
 * drop file that a full start reads.
 */
#include "visit/session.h"
#include "visit/questions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "session/errors.h"
#include "visit/end.h"
#include "tests/support/fakes.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

// These two are compared byte for byte with the caller's output, so a changed colour or cursor
// position fails the tests just as changed wording does.
const std::string kPlayAgain =
    "\x1b[17;35H\x1b[0;1;33mPlay another game \x1b[1;36m(Y/N)\x1b[1;33m?";
const std::string kDrawMode =
    "\x1b[18;25H\x1b[1;32mDo you wish to play 3 card draw or 1 card draw? "
    "\x1b[1;37m(3/1)";

// The limit is compared as a number but the value stays text: "3600.5" is over and becomes "3600",
// while " 3600" is not over and keeps its leading space. Text that is no number, or is empty,
// passes through unchanged.
TEST(CapTimeLeft, OnlyMoreThan3600SecondsIsCut) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"5400", "3600"},   {" 5400", "3600"},  {"3600.5", "3600"},
      {"3600", "3600"},   {" 3600", " 3600"}, {"1800", "1800"},
      {" 2700", " 2700"}, {"abc", "abc"},     {"", ""}};
  for (const auto& [given, kept] : cases) {
    TestDoor t;
    SetSecondsLeft(t.door.session, given);
    CapTimeLeft(t.door.session);
    EXPECT_EQ(t.door.session.secondsLeft, kept) << "given '" << given << "'";
  }
}

TEST(RequireAnsi, RefusesOnlyTheExactTextZero) {
  TestDoor t;
  t.OpenRemote();
  SetAnsiFlag(t.door.session, "0");
  // Writing two characters from column 10 leaves the cursor at column 12, where the refusal is
  // looked for below: it is printed at the cursor, with no move or clear first.
  t.console.Write("\x1b[5;10Hxx");
  EXPECT_EQ(t.Run([&] { RequireAnsi(t.door); }), kExitRefused);
  EXPECT_EQ(t.line.out, "This game requires ANSI!") << "no line end";
  EXPECT_EQ(t.console.screen.Text(5, 12, 24), "This game requires ANSI!");
  EXPECT_EQ(t.console.screen.cursorRow(), 6) << "the local copy ends its line";
  EXPECT_EQ(t.console.screen.cursorCol(), 1);
  EXPECT_TRUE(t.console.closed);
  EXPECT_FALSE(t.line.open) << "the caller's line is closed";
  EXPECT_FALSE(t.dir.Has("QUENTAR.USR")) << "nothing is saved";

  // " 0" and "00" are zero as numbers and still pass, because the flag is compared as text.
  for (const char* flag : {"1", "2", "", " 0", "00"}) {
    TestDoor pass;
    pass.OpenRemote();
    SetAnsiFlag(pass.door.session, flag);
    EXPECT_EQ(pass.Run([&] { RequireAnsi(pass.door); }), -1) << flag;
    EXPECT_EQ(pass.line.out, "") << flag;
    EXPECT_TRUE(pass.console.notices.empty()) << flag;
  }
}

TEST(RequireAnsi, WithoutAConsoleTheRefusalGoesToTheNotice) {
  TestDoor t;
  t.OpenRemote();
  t.console.present = false;
  SetAnsiFlag(t.door.session, "0");
  EXPECT_EQ(t.Run([&] { RequireAnsi(t.door); }), kExitRefused);
  ASSERT_EQ(t.console.notices.size(), 1u);
  // The notice carries its own line end, unlike the text sent down the caller's line.
  EXPECT_EQ(t.console.notices[0], "This game requires ANSI!\r\n");
}

struct AskCase {
  const char* name;
  int16_t playsToday;
  std::string playsPerDay;
  std::vector<std::string> callerKeys;  // one a second
  int status;                           // -1: returned for a new deal
  // The whole output when the step returned, but only its beginning when the visit ended, since
  // the farewell follows. Empty means the question must not appear and the out-of-plays text must.
  std::string callerSees;
  float drawCount;  // when it returned
};

TEST(AskPlayAgain, AnswersAndTheDailyLimit) {
  // In the first case "x" is passed over and "y" answers the first question, then "2" and "n" are
  // passed over and "1" answers the second. The output must still equal the two questions alone,
  // so ignored keys echo nothing.
  const std::vector<AskCase> cases = {
      {"y as Y, then 1-card draw; other keys ignored",
       1,
       "5",
       {"x", "y", "2", "n", "1"},
       -1,
       kPlayAgain + kDrawMode,
       1},
      {"Y, then 3-card draw",
       1,
       "5",
       {"Y", "3"},
       -1,
       kPlayAgain + kDrawMode,
       3},
      {"N ends the visit", 1, "5", {"N"}, kExitGoodbye, kPlayAgain, 0},
      {"n ends the visit", 1, "5", {"q", "n"}, kExitGoodbye, kPlayAgain, 0},
      {"plays used up: no question", 3, "3", {"k"}, kExitGoodbye, "", 0},
      {"plays per day read as a number", 3, " 3 ", {"k"}, kExitGoodbye, "", 0},
      {"an equality test: beyond the limit still asks",
       4,
       "3",
       {"Y", "3"},
       -1,
       kPlayAgain + kDrawMode,
       3},
  };
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    t.OpenRemote();
    t.door.player.playsToday = c.playsToday;
    SetPlaysPerDay(t.door.config, c.playsPerDay);
    // Zero is neither answer, so a 1 or 3 found afterwards was set by the draw question.
    t.door.game.drawCount = 0;
    for (size_t i = 0; i < c.callerKeys.size(); ++i) {
      t.line.Send(c.callerKeys[i], 1.0 + static_cast<double>(i));
    }
    EXPECT_EQ(t.Run([&] { AskPlayAgain(t.door); }), c.status);
    std::string seen = t.TakeCallerBytes();
    if (c.callerSees.empty()) {
      EXPECT_EQ(seen.find("Play another game"), std::string::npos);
      EXPECT_NE(seen.find("out of plays"), std::string::npos);
    } else {
      EXPECT_EQ(seen.substr(0, c.callerSees.size()), c.callerSees);
    }
    if (c.status == -1) {
      EXPECT_EQ(seen, c.callerSees);
      EXPECT_FLOAT_EQ(t.door.game.drawCount, c.drawCount);
    } else {
      EXPECT_EQ(seen.find("Do you wish"), std::string::npos);
    }
  }
}

TEST(AskPlayAgain, QuestionIsWrittenOverTheBoardOnBothSides) {
  TestDoor t;
  t.OpenRemote();
  t.line.Send("y", 1);
  t.line.Send("3", 2);
  // The line only records bytes, so the caller's screen is rebuilt here from the same filled row
  // that the console gets.
  ScreenModel caller;
  caller.Feed("\x1b[17;1H" + std::string(79, '#'));
  t.console.Write("\x1b[17;1H" + std::string(79, '#'));
  EXPECT_EQ(t.Run([&] { AskPlayAgain(t.door); }), -1);
  caller.Feed(t.line.out);
  for (const ScreenModel* s : {&caller, &t.console.screen}) {
    // The question takes 24 columns from column 35, so it covers 35 to 58 and the board's
    // characters in columns 1 to 34 must survive.
    EXPECT_EQ(s->Text(17, 1, 34), std::string(34, '#'));
    EXPECT_EQ(s->Text(17, 35, 24), "Play another game (Y/N)?");
    EXPECT_EQ(s->At(17, 35).fg, 3);
    EXPECT_EQ(s->Text(18, 25, 53),
              "Do you wish to play 3 card draw or 1 card draw? (3/1)");
  }
}

TEST(EndProgram, ClosesBothSidesAndEndsWithTheStatus) {
  TestDoor t;
  t.OpenRemote();
  // Called without Run, because it hands the status back as its result.
  EXPECT_EQ(EndProgram(t.door, kExitError), kExitError);
  EXPECT_TRUE(t.console.closed);
  EXPECT_FALSE(t.line.open);
  EXPECT_EQ(t.door.port.kind, PortState::Kind::kNone);
}

// The session clock starts before anything else and the console is taken
// over before the configuration is read; a refused start-up has not seeded
// the random source yet.
TEST(RunSession, StartsTheClockAndTheConsoleFirst) {
  TestDoor t;
  t.clock.Advance(500);
  double wall = t.clock.SecondsSinceMidnight();
  t.door.visit.start.commandTail = "";
  EXPECT_EQ(t.Run([&] { RunSession(t.door); }), kExitRefused);
  EXPECT_DOUBLE_EQ(t.door.visit.clock.sessionStart, wall);
  EXPECT_DOUBLE_EQ(t.door.visit.clock.wallAtStart, wall);
  // The wall time was read before the run but the monotonic time is read after it, so this also
  // requires that the refused start lets no time pass after the clock is started.
  EXPECT_DOUBLE_EQ(t.door.visit.clock.monotonicStart, t.clock.mono);
  EXPECT_TRUE(t.console.opened);
  EXPECT_EQ(t.random.seeds, 0);
  EXPECT_EQ(t.line.out, "");
}

// A board's files for a whole visit: the configuration and a DOOR.SYS for a
// remote caller on the board's driver.
struct BoardVisit : TestDoor {
  BoardVisit(const std::string& seconds, const std::string& graphics) {
    const std::vector<std::string> config = {"THE BOARD",
                                             "unused",
                                             "DOOR.SYS",
                                             "HIGHANSI.TXT",
                                             "HIGHPLAIN.TXT",
                                             "3",
                                             "1",
                                             "0",
                                             "Y",
                                             "Y",
                                             "unused",
                                             "30"};
    // Keyed by line number counted from 1; the loop below fills the other lines up to 20 with "x"
    // so that these land in their places.
    std::map<size_t, std::string> drop = {{1, "COM1:"},
                                          {2, "38400"},
                                          {10, "ADA LOVELACE"},
                                          {18, seconds},
                                          {20, graphics}};
    dir.Write("QUENTAR.CFG", Lines(config));
    std::vector<std::string> lines;
    for (size_t n = 1; n <= 20; ++n) {
      lines.push_back(drop.count(n) ? drop[n] : "x");
    }
    dir.Write("DOOR.SYS", Lines(lines));
    // The new Door replaces the state the base fixture had set, io included, so the fakes have to
    // be connected again after this line.
    door = Door{};
    door.io = {&clock, &random, &console, &line, &events, &files, &probes};
    door.visit.start.commandTail = "QUENTAR.CFG";
  }
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
  }
};

TEST(RunSession, AWholeVisitInOrder) {
  BoardVisit t("5400", "GR");
  double wall = t.clock.SecondsSinceMidnight();
  // One failure lets the second attempt succeed. The pause between them moves the fake clock,
  // which is what separates the session's start from the later seeding.
  t.files.Fail("QUENTAR.CFG", kErrPermission, 1);  // retried after a pause
  // The first draw mode, quit, no more games, no high scores.
  for (const auto& [key, at] : std::vector<std::pair<std::string, double>>{
           {"1", 1}, {"Q", 2}, {"N", 3}, {"N", 4}}) {
    t.line.Send(key, at);
  }
  EXPECT_EQ(t.Run([&] { RunSession(t.door); }), kExitGoodbye);

  EXPECT_TRUE(t.console.opened);
  EXPECT_DOUBLE_EQ(t.door.visit.clock.sessionStart, wall)
      << "the clock starts before the configuration is read";
  EXPECT_EQ(t.random.seeds, 1);
  // The seed is taken as microseconds since midnight, so dividing by a million makes it comparable
  // with the wall time in seconds.
  double seededAt = static_cast<double>(t.random.seed) / 1e6;
  EXPECT_GT(seededAt, wall) << "seeded after the configuration";
  EXPECT_LT(seededAt, wall + 1) << "seeded before the first key";
  EXPECT_EQ(t.door.session.secondsLeft, "3600");
  EXPECT_FLOAT_EQ(t.door.game.drawCount, 1);
  EXPECT_EQ(t.door.player.gamesPlayed, 1);

  const std::string seen = t.line.out;
  size_t question = seen.find(kPlayAgain);
  ASSERT_NE(question, std::string::npos);
  EXPECT_EQ(seen.find(kPlayAgain, question + 1), std::string::npos);
  // The first and last match being the same place rules out a second draw question, as "N" to
  // another game must not lead to one.
  EXPECT_EQ(seen.find("Do you wish"), seen.rfind("Do you wish"))
      << "only the title screen asked the draw mode";
  EXPECT_NE(seen.find("Now returning you to THE BOARD!"), std::string::npos);
  // One whole 75-byte user record: the caller was saved once.
  EXPECT_EQ(t.dir.Read("QUENTAR.USR").size(), 75u);
  EXPECT_TRUE(t.console.closed);
  EXPECT_FALSE(t.line.open);
}

TEST(RunSession, ACallerWithoutAnsiIsRefusedOnceTheLineIsOpen) {
  BoardVisit t("1800", "NG");
  t.line.Send("1", 1);
  EXPECT_EQ(t.Run([&] { RunSession(t.door); }), kExitRefused);
  // Equality with the whole output shows that nothing, such as a title screen, was sent before or
  // after the refusal.
  EXPECT_EQ(t.line.out, "This game requires ANSI!");
  EXPECT_EQ(t.door.session.secondsLeft, "1800");
  EXPECT_EQ(t.dir.Read("QUENTAR.USR"), "") << "the caller is not saved";
  EXPECT_FALSE(t.dir.Has("HIGHANSI.TXT"));
}

}  // namespace
}  // namespace quentar::test
