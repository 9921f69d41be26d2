// The ways a visit ends without the player choosing to: hanging up, the
// board's signals, the sysop's interrupt key, the time running out. Each
// keeps the player and writes the bulletins, and the door ends through the
// goodbye with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>

#include "tests/e2e/visit_support.h"

namespace quentar::test {
namespace {

constexpr size_t kNotFound = std::string::npos;

void ExpectSaved(const TempDir& dir, const std::string& name, int gamesPlayed) {
  std::vector<StoredRecord> records = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, Pad(name, 50));
  EXPECT_EQ(records[0].lastPlayed, TodayText());
  EXPECT_EQ(records[0].gamesPlayed, gamesPlayed);
  EXPECT_TRUE(dir.Has("QUENTAR.ANS"));
  EXPECT_TRUE(dir.Has("QUENTAR.ASC"));
  EXPECT_NE(dir.Read("QUENTAR.ASC").find(name), kNotFound);
}

struct Line {
  const char* what;
  Stdio stdio;
  bool device;
};
// Test names in listings show the case, not its bytes.
void PrintTo(const Line& c, std::ostream* os) { *os << c.what; }

class CallerHangsUp : public DoorTest,
                      public ::testing::WithParamInterface<Line> {
 protected:
  size_t StartAtTitle() {
    LaunchOptions options;
    options.stdio = GetParam().stdio;
    options.devicePty = GetParam().device;
    Prepare(options);
    ConfigFile config;
    if (GetParam().device) {
      config.useFossil = "N";
      config.port = door.devicePath();
    }
    WriteFiles(config, DoorSys().Text());
    Start({"quentar.cfg"});
    return door.WaitForCaller(kTitleQuestion, 10);
  }
};

TEST_P(CallerHangsUp, AtTheTitleScreenThePlayerIsStillSaved) {
  ASSERT_NE(StartAtTitle(), kNotFound) << door.caller() << door.errors();
  door.HangUpCaller();
  door.MarkTime();
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  EXPECT_LT(door.secondsToExit(), 2.0);
  // Nothing dealt yet: the caller is kept with no game played.
  ExpectSaved(dir, "Ada Lovelace", 0);
  EXPECT_NE(door.ConsoleCp437().find("Thank you for playing"), kNotFound);
  EXPECT_EQ(door.ConsoleCp437().find("Would you like to see the High Scores"),
            kNotFound)
      << "the high scores were offered to a caller who had hung up";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CallerHangsUp,
    ::testing::Values(Line{"SocketPair", Stdio::kSocket, false},
                      Line{"PtyOnStdio", Stdio::kPty, false},
                      Line{"PipePair", Stdio::kPipes, false},
                      Line{"PtyDevice", Stdio::kDevNull, true}),
    [](const auto& info) { return std::string(info.param.what); });

// A write into a connection the caller has shut must not kill the door
// (SIGPIPE): it counts as a hang-up.
class CallerStopsReading : public DoorTest,
                           public ::testing::WithParamInterface<Line> {};

TEST_P(CallerStopsReading, TheNextRedrawEndsTheVisitAsAHangUp) {
  WriteFiles(ConfigFile(), DoorSys().Text());
  LaunchOptions options;
  options.stdio = GetParam().stdio;
  Launch(options);
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.caller();
  ASSERT_NE(Answer("3", kBoardEnd, at), kNotFound);
  door.StopReadingCaller();
  door.Pause(0.05);
  door.SendCaller("R");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  ExpectSaved(dir, "Ada Lovelace", 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CallerStopsReading,
    ::testing::Values(Line{"SocketPair", Stdio::kSocket, false},
                      Line{"PipePair", Stdio::kPipes, false}),
    [](const auto& info) { return std::string(info.param.what); });

// How the end comes: a signal from the board, or the sysop's Ctrl-C.
struct Ending {
  const char* what;
  int signal;  // 0: Ctrl-C typed on the console; -1: the console hangs up
};
// Test names in listings show the case, not its bytes.
void PrintTo(const Ending& c, std::ostream* os) { *os << c.what; }

class EndedFromOutside : public DoorTest,
                         public ::testing::WithParamInterface<Ending> {};

TEST_P(EndedFromOutside, WithinASecondThroughTheGoodbye) {
  WriteFiles(ConfigFile(), DoorSys().Text());
  Launch({});
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.caller() << door.errors();
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);
  door.Pause(0.05);
  door.MarkTime();
  if (GetParam().signal > 0) {
    door.Signal(GetParam().signal);
  } else if (GetParam().signal == 0) {
    door.TypeConsole("\x03");
  } else {
    door.HangUpConsole();
  }
  int status = door.Wait(5);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  EXPECT_LE(door.secondsToExit(), 1.0);
  ExpectSaved(dir, "Ada Lovelace", 1);
  // Ended as a lost carrier: no offer of the high scores.
  EXPECT_EQ(door.caller().find(kHighScoreOffer, at), kNotFound);
  if (GetParam().signal >= 0) {
    EXPECT_NE(door.ConsoleCp437().find("Thank you for playing"), kNotFound);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndedFromOutside,
    ::testing::Values(Ending{"Hangup", SIGHUP}, Ending{"Terminate", SIGTERM},
                      Ending{"Interrupt", SIGINT}, Ending{"SysopCtrlC", 0},
                      Ending{"ConsoleHangsUp", -1}),
    [](const auto& info) { return std::string(info.param.what); });

// A board's hang-up that is already there when the door starts (pending,
// and blocked by the board) is let through at once and ends the visit as a
// hang-up: the player is saved and the door says goodbye, instead of the
// signal being lost and the visit going on for a caller who has gone.
class StartedHungUp : public DoorTest,
                      public ::testing::WithParamInterface<int> {};

TEST_P(StartedHungUp, ASignalPendingAtStartEndsTheVisitAsAHangUp) {
  WriteFiles(ConfigFile(), DoorSys().Text());
  LaunchOptions options;
  options.pendingSignal = GetParam();
  Launch(options);
  int status = door.Wait(5);
  ASSERT_EQ(status, 0) << DescribeStatus(status) << door.errors();
  ExpectSaved(dir, "Ada Lovelace", 0);
  EXPECT_EQ(door.caller().find(kHighScoreOffer), kNotFound);
}

INSTANTIATE_TEST_SUITE_P(Signals, StartedHungUp,
                         ::testing::Values(SIGHUP, SIGTERM));

// Boards send SIGHUP when the caller's connection ends, which may be the
// very moment a door that has said goodbye exits: a hang-up however late,
// up to the exit itself, must not turn that end into a death by signal.
class SignalsAtTheExit : public DoorTest {};

TEST_F(SignalsAtTheExit, AHangUpRightAfterTheGoodbyeLeavesStatusZero) {
  WriteFiles(ConfigFile(), DoorSys().Text());
  Launch({});
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.caller() << door.errors();
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);
  at = Answer("Q", kPlayAgain, at);
  ASSERT_NE(at, kNotFound);
  at = Answer("n", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound);
  door.Pause(0.05);
  door.SendCaller("n");
  // From the last key on, a hang-up every moment until the door has gone.
  int status = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (status == -1 && std::chrono::steady_clock::now() < deadline) {
    door.Signal(SIGHUP);
    status = door.Wait(0);
  }
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  EXPECT_NE(door.caller().find("Thank you for playing", at), kNotFound);
  ExpectSaved(dir, "Ada Lovelace", 1);
}

class OutOfTime : public DoorTest {};

// A dropfile with no time left ends the visit at the title screen's first
// key wait, after the message and a three-second pause; the goodbye still
// comes, and the door does not start the out-of-time end over again.
TEST_F(OutOfTime, AtTheTitleScreenThenTheGoodbye) {
  DoorSys drop;
  drop.seconds = "0";
  WriteFiles(ConfigFile(), drop.Text());
  Launch({});
  size_t at = door.WaitForCaller(
      "\x1b[2J\x1b[10;7H\x1b[0;1;35mYou are out of Time!  You may play again "
      "when you have more time!",
      10);
  ASSERT_NE(at, kNotFound) << door.caller() << door.errors();
  door.MarkTime();
  // Whether the high scores are offered after a time-out is the door's
  // choice; a caller who is offered them declines.
  size_t offer = door.WaitForCaller(kHighScoreOffer, 6, at);
  if (offer != kNotFound) {
    door.Pause(0.05);
    door.SendCaller("N");
  }
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  EXPECT_GE(door.secondsToExit(), 2.9);
  EXPECT_NE(door.caller().find("Thank you for playing", at), kNotFound);
  EXPECT_EQ(door.caller().find("You are out of Time!", at), kNotFound)
      << "the out-of-time end ran twice";
  ExpectSaved(dir, "Ada Lovelace", 0);
}

}  // namespace
}  // namespace quentar::test
