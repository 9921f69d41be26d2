#include "session/sysop_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/cards.h"
#include "records/user_record.h"
#include "session/terminal.h"
#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"
#include "tests/support/screen_model.h"
#include "visit/commands.h"
#include "visit/questions.h"
#include "visit/screens.h"

namespace quentar::test {
namespace {

const std::string kAltC{'\0', 46};
const std::string kAltH{'\0', 35};
const std::string kUp{'\0', 72};
const std::string kDown{'\0', 80};
const std::string kF1{'\0', 59};

// A caller at the board, the sysop at the console; times from the start.
struct Board : TestDoor {
  Board() {
    OpenRemote();
    DealGame(door.game, door.player, [&] { return random.Next(); });
    ShowBoard(door);
  }
  double start = clock.mono;
  double Since() const { return clock.mono - start; }
  void Sysop(const std::string& key, double at) {
    console.keys.push_back({start + at, key});
  }
  void Caller(const std::string& bytes, double at) {
    line.input.push_back({start + at, bytes});
  }
  std::string StatusLine() const { return console.screen.Row(25); }
  std::string CallerText() const {
    ScreenModel s;
    s.Feed(line.out);
    std::string text;
    for (int row = 1; row <= 24; ++row) text += s.Trimmed(row) + "\n";
    return text;
  }
  std::string ConsoleText() const {
    std::string text;
    for (int row = 1; row <= 24; ++row)
      text += console.screen.Trimmed(row) + "\n";
    return text;
  }
};

// Up and Down change the caller's time by five minutes, shown at once on
// the status line, within the visit's bounds: Up never above 60 minutes
// left, Down never below six (a visit ends under five: Alt-H ends one).
TEST(SysopKeys, UpAndDownGiveOrTakeFiveMinutes) {
  struct Case {
    const char* seconds;
    std::vector<std::string> keys;
    double secondsAfter;
  } cases[] = {
      {"1800", {kUp}, 2100},
      {"3400", {kUp}, 3600},  // up to the 60 minutes, no more
      {"3600", {kUp, kUp, kDown}, 3300},
      {"3900", {kUp}, 3900},  // already above: not raised
      {"3600", {kDown}, 3300},
      {"400", {kDown}, 360},  // six minutes left, no less
      {"330", {kDown}, 330},  // already below: not lowered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    Board t;
    SetSecondsLeft(t.door.session, c.seconds);
    for (const std::string& key : c.keys) ActOnSysopKey(t.door, key);
    EXPECT_NEAR(t.door.session.secondsLeftValue, c.secondsAfter, 0.01);
    EXPECT_EQ(t.door.session.secondsLeft, NumberText(c.secondsAfter));
    EXPECT_EQ(t.StatusLine().substr(69, 5),
              MinutesField(MinutesLeft(*t.door.io.clock, t.door.visit.clock,
                                       t.door.session)));
  }
  // In a key wait: the key acts and the wait goes on.
  Board t;
  SetSecondsLeft(t.door.session, "1800");
  t.Sysop(kUp, 1);
  t.Caller("y", 2);
  std::string key;
  ASSERT_EQ(t.Run([&] { key = GetKey(t.door, "y"); }), -1);
  EXPECT_EQ(key, "y");
  EXPECT_EQ(t.StatusLine().substr(69, 5), "34.97");
}

// F1 puts the sysop's keys on the status line for five seconds; then the
// caller's line and minutes come back.
TEST(SysopKeys, F1ShowsTheKeysOnTheStatusLineForFiveSeconds) {
  Board t;
  const std::string callers = StatusLineText(t.door.session);
  std::string during;
  t.events.onWait = [&] {
    if (during.empty() && t.Since() > 3) during = t.StatusLine();
  };
  t.Sysop(kF1, 1);
  t.Caller("y", 8);
  std::string key;
  ASSERT_EQ(t.Run([&] { key = GetKey(t.door, "y"); }), -1);
  EXPECT_EQ(during.substr(0, 13), "Alt-C chat  A");
  EXPECT_NE(during.find("F1 these keys"), std::string::npos);
  EXPECT_EQ(t.StatusLine().substr(0, 60), callers.substr(0, 60));
  EXPECT_EQ(t.StatusLine().substr(75, 4), "min.");
  EXPECT_EQ(t.line.out.find("Alt-C"), std::string::npos) << "console only";
}

// Alt-H ends the visit as a carrier loss does: saved, no high-score
// question; the caller on the board's line still sees the goodbye. A
// serial device the door opened drops DTR; the board's line does not.
TEST(SysopKeys, AltHEndsTheVisitAsAHangUp) {
  for (bool device : {false, true}) {
    SCOPED_TRACE(device);
    Board t;
    if (device) t.door.port.kind = PortState::Kind::kDevice;
    t.Sysop(kAltH, 2);
    EXPECT_EQ(t.Run([&] { RunCommandLoop(t.door); }), kExitGoodbye);
    EXPECT_NEAR(t.Since(), 2, 0.3);
    EXPECT_EQ(ReadUsers(t).size(), 1u);
    EXPECT_EQ(t.line.out.find("High Scores"), std::string::npos);
    EXPECT_NE(t.line.out.find("Thank you for playing"), std::string::npos);
    EXPECT_EQ(t.line.dtrDrops, device ? 1 : 0);
  }
}

// A chat: both sides type, Backspace and Enter work, Esc at the console
// ends it; the screen that was there comes back on both sides, the time
// spent is given back, and a long chat raises no inactivity warning.
TEST(SysopKeys, AltCChatsThenGivesTheScreenAndTheTimeBack) {
  struct Context {
    const char* what;
    std::function<void(TestDoor&)> wait;
    std::string keysAfter;  // what the caller answers afterwards
  } contexts[] = {
      {"at the board", [](TestDoor& t) { GetKey(t.door, "Z"); }, "Z"},
      {"at a question", [](TestDoor& t) { AskPlayAgain(t.door); }, "y1"},
      {"in the instructions", [](TestDoor& t) { ShowInstructions(t.door); },
       "xx"},
  };
  for (const Context& c : contexts) {
    SCOPED_TRACE(c.what);
    Board t;
    std::string doc;
    for (int i = 1; i <= 30; ++i) doc += "Line " + std::to_string(i) + "\r\n";
    t.dir.Write("PLAYER.DOC", doc);
    std::string callerBefore, consoleBefore, streamAfter, consoleAfter;
    size_t streamBefore = 0;
    bool warned = false;
    t.events.onWait = [&] {
      if (t.Since() < 1 && callerBefore.empty()) {
        callerBefore = t.CallerText();
        consoleBefore = t.ConsoleText();
        streamBefore = t.line.out.size();
      }
      if (t.Since() >= 300 && streamAfter.empty()) {
        streamAfter = t.line.out;
        consoleAfter = t.ConsoleText();
      }
      if (t.line.out.find("INACTIVITY") != std::string::npos) warned = true;
    };
    const double secondsBefore = t.door.session.secondsLeftValue;
    t.Sysop(kAltC, 1);
    t.Sysop("h", 2);
    t.Sysop("x", 3);
    t.Sysop(std::string(1, '\b'), 4);
    t.Sysop("i", 5);
    t.Sysop("\r", 6);
    t.Caller("y", 7);
    t.Caller("o\x7f", 8);
    t.Caller("u", 9);
    t.Sysop("\x1b", 299);  // five minutes of chat: no warning
    double at = 302;
    for (char k : c.keysAfter) t.Caller(std::string(1, k), at++);
    EXPECT_EQ(t.Run([&] { c.wait(t); }), -1);
    EXPECT_FALSE(warned);
    // What the chat showed.
    const size_t replay = streamAfter.rfind("\x1b[2J");
    ASSERT_NE(replay, std::string::npos);
    ScreenModel chat;
    chat.Feed(streamAfter.substr(streamBefore, replay - streamBefore));
    EXPECT_EQ(chat.Trimmed(1), "Your sysop would like a word with you.");
    EXPECT_EQ(chat.Trimmed(3), "hi");
    EXPECT_EQ(chat.Trimmed(4), "yu");
    EXPECT_EQ(chat.At(3, 1).fg, 3);  // the sysop in yellow
    EXPECT_EQ(chat.At(4, 1).fg, 6);  // the caller in cyan
    // The screen that was there is back, on both sides.
    ScreenModel after;
    after.Feed(streamAfter.substr(replay));
    std::string afterText;
    for (int row = 1; row <= 24; ++row) afterText += after.Trimmed(row) + "\n";
    EXPECT_EQ(afterText, callerBefore);
    EXPECT_EQ(consoleAfter, consoleBefore);
    // The chat's 298 seconds are given back.
    EXPECT_NEAR(t.door.session.secondsLeftValue - secondsBefore, 298, 0.5);
  }
}

// A chat's own bytes are never what a later chat gives back: after two
// chats in one wait both screens show the board that was there before the
// first, and the second chat starts on a clean chat screen.
TEST(SysopKeys, ASecondChatGivesBackTheScreenFromBeforeTheFirst) {
  Board t;
  const std::string callerBefore = t.CallerText();
  const std::string consoleBefore = t.ConsoleText();
  std::string secondChat;
  t.events.onWait = [&] {
    if (t.Since() > 5.5 && secondChat.empty()) secondChat = t.CallerText();
  };
  t.Sysop(kAltC, 1);
  t.Sysop("a", 2);
  t.Sysop("\x1b", 3);
  t.Sysop(kAltC, 4);
  t.Sysop("b", 5);
  t.Sysop("\x1b", 6);
  t.Caller("Z", 8);
  EXPECT_EQ(t.Run([&] { GetKey(t.door, "Z"); }), -1);
  EXPECT_EQ(secondChat.substr(0, secondChat.find('\n')),
            "Your sysop would like a word with you.");
  EXPECT_EQ(secondChat.find('a'), secondChat.find("a word"));
  EXPECT_NE(secondChat.find("\nb\n"), std::string::npos);
  EXPECT_EQ(t.CallerText(), callerBefore);
  EXPECT_EQ(t.ConsoleText(), consoleBefore);
}

}  // namespace
}  // namespace quentar::test
