/*
 * Runs the door's key waits, pauses and session checks on a fake clock, with a scripted caller
 * line and console, so that minutes of waiting take no real time. A test first queues input with
 * the times at which it arrives, then calls the wait through Run, which gives -1 when the wait
 * returns and kExitGoodbye when it ended the visit. Afterwards it compares the time passed on the
 * clock, the bytes sent to each side and the two screens. The input has to be queued before the
 * wait starts, since the wait itself moves the clock on to it.
 */
#include "session/terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "session/serial/port.h"
#include "tests/support/fakes.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

const std::string kWarningText = "INACTIVITY WARNING - PRESS A KEY NOW!";
// Row 24, column 35, in bold blinking red. Tests compare the caller's stream with these exact
// bytes, so a change in position, colour or order shows up.
const std::string kWarning = "\x1b[24;35H\x1b[0;1;5;31m" + kWarningText;
// The attributes are reset before the blanks are written, or the blanks would keep the blink. The
// 37 spaces match the length of the warning text and cover columns 35 to 71.
const std::string kWarningBlank = "\x1b[24;35H\x1b[0m" + std::string(37, ' ');
const std::string kOutOfTimeText =
    "You are out of Time!  You may play again when you have more time!";
const std::string kOutOfTime = "\x1b[10;7H\x1b[0;1;35m" + kOutOfTimeText;

// A remote caller with an hour left. Times in the tests are seconds since
// the fixture was made.
struct Term : TestDoor {
  Term() { OpenRemote(); }
  // Member initializers run before the constructor's body, so this is the clock as it stood before
  // OpenRemote.
  double start = clock.mono;
  double Since() const { return clock.mono - start; }
  // Turns a time counted from the start into the absolute clock time the fake console works with.
  void LocalKey(const std::string& key, double at) {
    console.keys.push_back({start + at, key});
  }
  void CallerSends(const std::string& bytes, double at) {
    line.input.push_back({start + at, bytes});
  }
  // What the caller's screen shows of everything sent so far.
  ScreenModel CallerScreen() const {
    // Replays the whole stream into a new model on each call, so it can be used in the middle of a
    // wait without disturbing anything.
    ScreenModel s;
    s.Feed(line.out);
    return s;
  }
  // Starts the clock anew at `wall` seconds since midnight.
  void StartAt(double wall) {
    // Sets the base back by the clock time run past 1000, so that the wall clock reads `wall` now.
    // With mono at 1002 and `wall` at 86390, the base becomes 86388.
    clock.wallAtStart = wall - (clock.mono - 1000.0);
    // Read only after the clock has been moved. The visit's three start values must change
    // together, or the time used would be measured between two different clocks.
    door.visit.clock.sessionStart = clock.SecondsSinceMidnight();
    door.visit.clock.wallAtStart = door.visit.clock.sessionStart;
    door.visit.clock.monotonicStart = clock.mono;
  }
};

// An empty `validKeys` accepts any key. `expected` is the key the wait must return, and
// `returnsAt` the time it must do so, in seconds from the start.
struct KeyCase {
  const char* name;
  std::string validKeys;
  std::vector<Timed> local;  // at: seconds from the start
  std::vector<Timed> caller;
  std::string expected;
  double returnsAt;
};

TEST(GetKey, TakesTheRightKeyFromTheRightSide) {
  // In the second case the x at 1 s is refused and the Y that came with it goes too, although Y is
  // in the list, so the n at 3 s is the answer. A local special key is a NUL followed by a code;
  // its string is built with an explicit length of 2, because the NUL would otherwise end it at
  // once.
  const std::vector<KeyCase> cases = {
      {"type-ahead before the wait is discarded",
       "YNyn",
       {},
       {{0, "Y"}, {5, "n"}},
       "n",
       5},
      {"a rejected key and what came with it are discarded",
       "YNyn",
       {},
       {{1, "xY"}, {3, "n"}},
       "n",
       3},
      {"keys are case-sensitive", "YN", {}, {{1, "y"}, {2, "N"}}, "N", 2},
      {"the local key wins over the caller's",
       "",
       {{2, "L"}},
       {{2, "c"}},
       "L",
       2},
      {"any key: a local special key is two characters",
       "",
       {{1, std::string("\0G", 2)}},
       {},
       std::string("\0G", 2),
       1},
      {"a key list never takes a special key",
       "YNyn",
       {{1, std::string("\0G", 2)}, {2, "y"}},
       {},
       "y",
       2},
      {"any key: the caller's carriage return", "", {}, {{1, "\r"}}, "\r", 1},
      {"a local key must be in the list too",
       "13",
       {{1, "2"}, {4, "1"}},
       {},
       "1",
       4},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    for (const Timed& k : c.local) t.LocalKey(k.bytes, k.at);
    for (const Timed& b : c.caller) t.CallerSends(b.bytes, b.at);
    std::string key;
    EXPECT_EQ(t.Run([&] { key = GetKey(t.door, c.validKeys); }), -1);
    EXPECT_EQ(key, c.expected);
    EXPECT_NEAR(t.Since(), c.returnsAt, 0.01);
    EXPECT_EQ(t.line.out, "") << "keys are never echoed";
    EXPECT_EQ(t.console.out, "");
  }
}

// A caller on a UTF-8 terminal (/U): broken bytes never cost the key that
// follows them, and the glyphs CP437 shows for control bytes are keys no
// question takes, never Enter, Esc, Backspace or Tab.
TEST(GetKey, AUtf8CallersKeysAreTheCharactersTyped) {
  // Holds the carriage return on purpose: CP437 shows byte 13 as the note, so a note converted to
  // that byte would be accepted here as Enter.
  const std::string kCommands = " 12345678QqRrIi\r";
  // The overlong form E0 80 8D would decode to 13, a carriage return, if it were let through; it
  // is dropped and the N behind it counts. The é arrives as C3 A9 and becomes the single CP437
  // byte 82 hex. Symbols whose CP437 byte is a control code come out as a question mark.
  const std::vector<KeyCase> cases = {
      {"a character cut short does not take the next key down",
       "YNyn",
       {},
       {{1, "\xE2\x99"}, {2, "n"}},
       "n",
       2},
      {"nor does a stray byte read together with it",
       "YNyn",
       {},
       {{1, "\xA9y"}},
       "y",
       1},
      {"nor an overlong form", "YNyn", {}, {{1, "\xE0\x80\x8DN"}}, "N", 1},
      {"the note is not Enter",
       kCommands,
       {},
       {{1, "\xE2\x99\xAA"}, {3, "Q"}},
       "Q",
       3},
      {"a whole character CP437 has is its byte",
       "",
       {},
       {{1, "\xC3\xA9"}},
       "\x82",
       1},
      {"the card suits are no control keys",
       "",
       {},
       {{1, "\xE2\x99\xA5"}},
       "?",
       1},
      {"the arrow is not Esc", "", {}, {{1, "\xE2\x86\x90"}}, "?", 1},
      {"the bullet in a box is not Backspace",
       "",
       {},
       {{1, "\xE2\x97\x98"}},
       "?",
       1},
      {"the circle is not Tab", "", {}, {{1, "\xE2\x97\x8B"}}, "?", 1},
      {"the circle in a box is not a line feed",
       "",
       {},
       {{1, "\xE2\x97\x99"}},
       "?",
       1},
      {"the smiley is not Ctrl-A", "", {}, {{1, "\xE2\x98\xBA"}}, "?", 1},
      {"the house is not Delete", "", {}, {{1, "\xE2\x8C\x82"}}, "?", 1},
      {"a real Enter still is one", "", {}, {{1, "\r"}}, "\r", 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    // Must be set before the wait, as it decides how the caller's bytes are turned into keys. The
    // `local` lists are empty in these cases, so the loop queues only the caller's side.
    t.door.port.utf8 = true;
    for (const Timed& b : c.caller) t.CallerSends(b.bytes, b.at);
    std::string key;
    EXPECT_EQ(t.Run([&] { key = GetKey(t.door, c.validKeys); }), -1);
    EXPECT_EQ(key, c.expected);
    EXPECT_NEAR(t.Since(), c.returnsAt, 0.01);
  }
}

TEST(GetKey, CallerKeyLeftByTheLocalOneIsPurgedByTheNextWait) {
  Term t;
  t.LocalKey("L", 1);
  t.CallerSends("c", 1);
  t.CallerSends("d", 4);
  EXPECT_EQ(GetKey(t.door, ""), "L");
  EXPECT_TRUE(CharWaiting(LineOf(t.door))) << "the caller's key stays buffered";
  // The c from second 1 is still buffered, but a wait starts by discarding type-ahead, so the
  // answer is the d at 4 s.
  EXPECT_EQ(GetKey(t.door, ""), "d");
  EXPECT_NEAR(t.Since(), 4, 0.01);
}

TEST(WaitAnyKey, ReturnsOnEitherSideAndLeavesTheCallersKey) {
  {
    Term t;
    t.LocalKey("a", 2);
    t.Run([&] { WaitAnyKey(t.door); });
    EXPECT_NEAR(t.Since(), 2, 0.01);
    EXPECT_TRUE(t.console.keys.empty()) << "the local key is taken";
  }
  {
    Term t;
    t.CallerSends("old", 0);
    t.CallerSends("z", 3);
    // The wait first purges what is already there, then stops at the z without reading it. A local
    // key is taken, but a caller's key is left for whoever reads next.
    t.Run([&] { WaitAnyKey(t.door); });
    EXPECT_NEAR(t.Since(), 3, 0.01);
    EXPECT_EQ(ReadChar(LineOf(t.door)), 'z')
        << "type-ahead purged, new key kept";
  }
}

// Runs `wait` and notes when the warning first reached the caller, with both
// screens as they were then.
struct WarningWatch {
  // Takes over the onWait hook, so a test that uses a watch cannot set a hook of its own. The hook
  // holds `this`, which means the watch must stay alive and in place while waits run. Inside the
  // lambda a bare `t` would name the constructor's parameter, which is not captured, hence
  // `this->t`.
  explicit WarningWatch(Term& t) : t(t) {
    t.events.onWait = [this] {
      // Only the first sighting counts: once shownAt is set, later passes leave the time and both
      // screens as they were, even after the warning has been blanked.
      if (shownAt < 0 && this->t.line.out.find(kWarning) != std::string::npos) {
        shownAt = this->t.Since();
        callerScreen = this->t.CallerScreen();
        localScreen = this->t.console.screen;
      }
    };
  }
  Term& t;
  // Stays -1 if no warning was seen, which then fails the tests' check that it is above 180.
  double shownAt = -1;
  ScreenModel callerScreen, localScreen;
};

TEST(Inactivity, WarningAtRow24Column35OnBothSidesThenBlankedByAKey) {
  Term t;
  WarningWatch watch(t);
  t.CallerSends("k", 185);
  std::string key;
  EXPECT_EQ(t.Run([&] { key = GetKey(t.door, "k"); }), -1);
  EXPECT_EQ(key, "k") << "the caller's answer is the wait's key";
  EXPECT_NEAR(t.Since(), 185, 0.01);

  EXPECT_GT(watch.shownAt, 180);
  // The wait looks at the clock about every quarter second, so the warning may be up to 0.25 s
  // late; the rest is a margin for rounding.
  EXPECT_LT(watch.shownAt, 180.26) << "at the first pass after 180 s";
  for (const ScreenModel* s : {&watch.callerScreen, &watch.localScreen}) {
    EXPECT_EQ(s->Text(24, 35, 37), kWarningText);
    const Cell& first = s->At(24, 35);
    EXPECT_EQ(first.fg, 1);
    EXPECT_TRUE(first.bold);
    EXPECT_TRUE(first.blink);
  }
  // One warning and one blanking, and nothing else: the key itself is not echoed.
  EXPECT_EQ(t.line.out, kWarning + kWarningBlank);
  ScreenModel caller = t.CallerScreen();
  for (const ScreenModel* s : {&caller, &t.console.screen}) {
    EXPECT_EQ(s->Text(24, 35, 37), std::string(37, ' '));
    EXPECT_FALSE(s->At(24, 35).blink);
  }
  EXPECT_FALSE(t.door.visit.ends.endedForInactivity);
}

TEST(Inactivity, LocalAnswerIsUsedUpAndTheWaitStartsAFresh180Seconds) {
  Term t;
  WarningWatch watch(t);
  // Unlike a caller's key, a local key that answers the warning is not returned by GetKey. The
  // count starts again at 185 s, so the next warning is due at 365 s, after the z. Had it gone on
  // from 0, a second warning would have followed at once.
  t.LocalKey("a", 185);
  t.CallerSends("z", 300);
  std::string key;
  EXPECT_EQ(t.Run([&] { key = GetKey(t.door, ""); }), -1);
  EXPECT_EQ(key, "z");
  EXPECT_NEAR(t.Since(), 300, 0.01);
  EXPECT_EQ(t.line.out, kWarning + kWarningBlank) << "no second warning yet";
}

TEST(Inactivity, RejectedKeysDoNotPostponeTheWarning) {
  Term t;
  WarningWatch watch(t);
  // If refused keys restarted the count, the warning would move to 280 or 350 s, the Y at 185 s
  // would arrive first and shownAt would stay -1.
  t.CallerSends("x", 100);
  t.CallerSends("q", 170);
  t.CallerSends("Y", 185);
  std::string key;
  t.Run([&] { key = GetKey(t.door, "YN"); });
  EXPECT_EQ(key, "Y");
  EXPECT_GT(watch.shownAt, 180);
  EXPECT_LT(watch.shownAt, 180.26);
}

TEST(Inactivity, NoKeyWithin10SecondsEndsTheVisit) {
  struct Case {
    const char* name;
    std::function<void(Door&)> wait;
    std::string callerSends;  // at 50 s
  };
  // WaitAnyKey gets no input because any key would end it; GetKey gets an x that is not in its
  // list, which must not save the visit.
  const std::vector<Case> cases = {
      {"GetKey with a rejected key", [](Door& d) { GetKey(d, "YNyn"); }, "x"},
      {"WaitAnyKey", [](Door& d) { WaitAnyKey(d); }, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Term t;
    if (!c.callerSends.empty()) t.CallerSends(c.callerSends, 50);
    WarningWatch watch(t);
    EXPECT_EQ(t.Run([&] { c.wait(t.door); }), kExitGoodbye);
    EXPECT_TRUE(t.door.visit.ends.endedForInactivity);
    // 180 s to the warning and 10 s for an answer make 190; the half second above that leaves room
    // for the quarter-second passes of both waits.
    EXPECT_GT(t.Since(), 190);
    EXPECT_LT(t.Since(), 190.5);
    EXPECT_GT(watch.shownAt, 180);
    EXPECT_LT(watch.shownAt, 180.26);
  }
}

TEST(WarnInactivity, ACallersAnswerStaysForTheCallingWait) {
  Term t;
  t.CallerSends("early", 0);  // before the warning: purged
  t.CallerSends("k", 4);
  EXPECT_EQ(t.Run([&] { WarnInactivity(t.door); }), -1);
  EXPECT_NEAR(t.Since(), 4, 0.01);
  // WarnInactivity only notices the caller's key and leaves it in the buffer, which is how GetKey
  // can return the answer to a warning as its own key.
  EXPECT_EQ(ReadChar(LineOf(t.door)), 'k');
  EXPECT_EQ(t.line.out, kWarning + kWarningBlank);
}

// The waits sleep in steps of at most a quarter second instead of polling
// in a tight loop.
TEST(Waits, SleepBetweenPasses) {
  const std::vector<std::pair<const char*, std::function<void(Door&)>>> waits =
      {{"GetKey", [](Door& d) { GetKey(d, "k"); }},
       {"WaitAnyKey", [](Door& d) { WaitAnyKey(d); }},
       {"WarnInactivity", [](Door& d) { WarnInactivity(d); }},
       {"Delay", [](Door& d) { Delay(d, 8); }}};
  for (const auto& [name, waitFor] : waits) {
    SCOPED_TRACE(name);
    Term t;
    // The key at 8 s ends the first three waits, within the 10 s that WarnInactivity allows; Delay
    // reaches 8 s by its own length.
    t.CallerSends("k", 8);
    // Before C++20 a lambda cannot capture a structured binding, so the function gets an ordinary
    // name first.
    const std::function<void(Door&)>& wait = waitFor;
    EXPECT_EQ(t.Run([&] { wait(t.door); }), -1);
    EXPECT_NEAR(t.Since(), 8, 0.01);
    EXPECT_LE(t.events.longestWait, 0.25);
    // 8 s in quarter-second steps are 32 sleeps. The range of 31 to 37 allows for a few more or
    // fewer at the ends, while a loop without sleeps or with much shorter ones falls outside it.
    EXPECT_GE(t.events.waits, 8 * 4 - 1);
    EXPECT_LE(t.events.waits, 8 * 4 + 5);
  }
}

TEST(TimeLimit, EndsBelowFiveMinutesAtEnforcingChecksOnly) {
  struct Case {
    const char* secondsLeft;
    double elapsed;
    bool enforce;
    bool ends;
  };
  // 600 s less 300 leaves 300 s, exactly five minutes, and the limit applies only below that; a
  // hundredth of a second more ends the visit. 3600 less 3300.5 leaves 299.5 s, which also ends
  // it.
  const std::vector<Case> cases = {
      {"600", 300, true, false},  // exactly 5.00 minutes goes on
      {"600", 300.01, true, true},
      {"600", 400, false, false},  // a non-enforcing check never ends it
      {"abc", 0, true, true},      // not a number: 0 seconds
      {"3600", 3300.5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.secondsLeft) + " at " +
                 std::to_string(c.elapsed));
    Term t;
    SetSecondsLeft(t.door.session, c.secondsLeft);
    t.clock.Advance(c.elapsed);
    int status = t.Run([&] { CheckSession(t.door, c.enforce); });
    EXPECT_EQ(status, c.ends ? kExitGoodbye : -1);
    EXPECT_EQ(t.door.visit.ends.endedForTime, c.ends);
  }
}

TEST(TimeLimit, OutOfTimeMessageAndPauseBeforeTheEnd) {
  Term t;
  SetSecondsLeft(t.door.session, "600");
  // Puts text on row 3 of the console, so that its absence later proves the local screen was
  // cleared.
  t.console.Write("\x1b[3;1Hboard");
  // Both screens and the bytes as they stand during the pause.
  std::string sentDuringPause, writtenDuringPause;
  ScreenModel callerDuringPause, localDuringPause;
  int clearsDuringPause = 0;
  double pauseStart = -1, pauseEnd = -1;
  // Runs at each wait of the pause. The start is kept from the first pass, while everything else
  // is overwritten, so the copies show the state at the last one.
  t.events.onWait = [&] {
    if (pauseStart < 0) pauseStart = t.Since();
    pauseEnd = t.Since();
    sentDuringPause = t.line.out;
    writtenDuringPause = t.console.out;
    callerDuringPause = t.CallerScreen();
    localDuringPause = t.console.screen;
    clearsDuringPause = t.console.clears;
  };
  // Leaves 299 s of the 600, just under the limit.
  t.clock.Advance(301);
  EXPECT_EQ(t.Run([&] { CheckSession(t.door, true); }), kExitGoodbye);
  EXPECT_TRUE(t.door.visit.ends.endedForTime);
  EXPECT_EQ(sentDuringPause, "\x1b[2J" + kOutOfTime);
  // The caller is sent the clear sequence as bytes, whereas the console is cleared by a call of
  // its own, counted here.
  EXPECT_EQ(clearsDuringPause, 1);
  EXPECT_EQ(writtenDuringPause.find("\x1b[2J"), std::string::npos)
      << "the local screen is cleared without \\e[2J";
  EXPECT_EQ(localDuringPause.Trimmed(3), "");
  EXPECT_EQ(localDuringPause.Text(10, 7, kOutOfTimeText.size()),
            kOutOfTimeText);
  EXPECT_EQ(callerDuringPause.Text(10, 7, kOutOfTimeText.size()),
            kOutOfTimeText);
  EXPECT_NEAR(pauseStart, 301, 0.01);
  // The hook last runs before the final sleep of up to 0.25 s, so that step is added before
  // comparing with 301 + 3 = 304.
  EXPECT_GT(pauseEnd + 0.25, 304) << "a pause of 3 seconds";
  EXPECT_LT(t.Since(), 304.3);
}

// The out-of-time end runs the goodbye's key waits with the time still used
// up; they must wait for the caller instead of starting the end again.
TEST(TimeLimit, KeyWaitsOfTheEndingVisitDoNotRestartIt) {
  Term t;
  SetSecondsLeft(t.door.session, "0");
  // Set by hand to stand for a visit whose end has begun. With no seconds left and this flag
  // false, the checks inside GetKey would end the visit instead of waiting for the n.
  t.door.visit.ends.endedForTime = true;
  t.CallerSends("n", 2);
  std::string key;
  EXPECT_EQ(t.Run([&] { key = GetKey(t.door, "YNyn"); }), -1);
  EXPECT_EQ(key, "n");
  EXPECT_EQ(t.line.out, "") << "no second out-of-time message";

  // An absolute clock time, one second after the first wait returned. The flag silences only the
  // time limit, not the loss of the caller.
  t.line.hangUpAt = t.clock.mono + 1;
  EXPECT_EQ(t.Run([&] { WaitAnyKey(t.door); }), kExitGoodbye)
      << "a carrier loss still ends it";
}

TEST(MinutesField, RoundsToTwoDecimalsInFiveCharacters) {
  // The result is padded on the left to a fixed width, so a shorter number fully overwrites a
  // longer one on the status line. 4.999 is shown as 5.00 although it is already below the limit
  // of five minutes.
  const std::vector<std::pair<float, std::string>> cases = {
      {60, "60.00"},        {59.98f, "59.98"}, {5, " 5.00"},
      {4.999f, " 5.00"},    {0.004f, " 0.00"}, {9.996f, "10.00"},
      {12.345678f, "12.35"}};
  for (const auto& [minutes, text] : cases) {
    EXPECT_EQ(MinutesField(minutes), text) << minutes;
  }
}

TEST(StatusLine, MinutesRedrawnOnlyAfterAFallOfAHundredthAndOnlyLocally) {
  Term t;
  CheckSession(t.door, false);
  // Black on light grey, in columns 70 to 74 of the status line.
  EXPECT_EQ(t.console.screen.Text(25, 70, 5), "60.00");
  EXPECT_EQ(t.console.screen.At(25, 70).fg, 0);
  EXPECT_EQ(t.console.screen.At(25, 70).bg, 7);
  EXPECT_FLOAT_EQ(t.door.visit.clock.shownMinutes, 60);

  // A marker drawn over the minutes: if it is still there after a check, nothing was redrawn.
  t.console.screen.WriteCells(25, 70, "XXXXX", 0, 7);
  t.clock.Advance(0.5);  // 59.9917: not yet a full hundredth
  CheckSession(t.door, true);
  EXPECT_EQ(t.console.screen.Text(25, 70, 5), "XXXXX");

  // 0.7 s in all make a fall of 0.0117 minutes from the 60 last shown, which is over a hundredth.
  t.clock.Advance(0.2);  // 59.9883
  CheckSession(t.door, true);
  EXPECT_EQ(t.console.screen.Text(25, 70, 5), "59.99");
  // The value kept for the next comparison is the exact one, not the rounded 59.99 on the screen.
  EXPECT_NEAR(t.door.visit.clock.shownMinutes, 59.9883, 1e-4);

  EXPECT_EQ(t.line.out, "") << "the caller never gets the status line";
  EXPECT_EQ(t.console.out, "") << "the minutes are not part of the stream";
}

TEST(StatusLine, NothingDrawnBeforeTheConsoleChannelOpens) {
  Term t;
  t.door.visit.start.consoleChannelOpen = false;
  CheckSession(t.door, true);
  EXPECT_EQ(t.console.screen.Trimmed(25), "");
  // With the channel closed, the check must not note the minutes as shown either, or the first
  // drawing could be skipped later.
  EXPECT_FLOAT_EQ(t.door.visit.clock.shownMinutes, 0);
  t.door.visit.start.consoleChannelOpen = true;
  // The caller's time runs whether or not it is drawn, so the first minutes to appear are 59.00.
  t.clock.Advance(60);
  CheckSession(t.door, true);
  EXPECT_EQ(t.console.screen.Text(25, 70, 5), "59.00");
}

TEST(Midnight, SessionStartMovesBackOnceAndTheMinutesGoOn) {
  Term t;
  t.StartAt(86400 - 10);
  t.clock.Advance(5);
  CheckSession(t.door, true);
  EXPECT_DOUBLE_EQ(t.door.visit.clock.sessionStart, 86390);
  // 5 s used of 3600 leave 3595 s, or 59.917 minutes.
  EXPECT_EQ(t.console.screen.Text(25, 70, 5), "59.92");

  t.clock.Advance(10);  // 5 s past midnight
  EXPECT_NEAR(ClockReading(t.clock, t.door.visit.clock), 5, 1e-6);
  CheckSession(t.door, true);
  // The wall clock has fallen to 5, so the start moves back one day, from 86390 to -10. The time
  // used is then 5 - (-10) = 15 s, which continues the count without a jump.
  EXPECT_DOUBLE_EQ(t.door.visit.clock.sessionStart, -10);
  EXPECT_NEAR(MinutesLeft(*t.door.io.clock, t.door.visit.clock, t.door.session),
              (3600 - 15) / 60.0, 1e-4);
  EXPECT_EQ(t.console.screen.Text(25, 70, 5), "59.75");

  t.clock.Advance(45);
  CheckSession(t.door, true);
  // A second check on the same side of midnight must not take off another day; 60 s used leave
  // 59.00 minutes.
  EXPECT_DOUBLE_EQ(t.door.visit.clock.sessionStart, -10);
  EXPECT_EQ(t.console.screen.Text(25, 70, 5), "59.00");
}

TEST(Midnight, APauseAcrossMidnightLastsItsLength) {
  Term t;
  // The pause starts at 86398 and ends 1 s past midnight. Measured by the bare wall clock, the
  // time passed would turn negative halfway and the pause would go on and on.
  t.StartAt(86400 - 2);
  EXPECT_EQ(t.Run([&] { Delay(t.door, 3); }), -1);
  EXPECT_GT(t.Since(), 3);
  EXPECT_LT(t.Since(), 3.3);
  // The pause itself runs the session check that moves the start, here to -2.
  EXPECT_DOUBLE_EQ(t.door.visit.clock.sessionStart, 86398 - 86400.0);
}

// Each way the caller can go, and each kind of check: the visit ends as a
// lost carrier does, soon after, and without a message.
TEST(CallerGone, EndsTheVisitAtEveryCheck) {
  using Arm = std::function<void(Term&, double)>;
  const std::vector<std::pair<const char*, Arm>> causes = {
      {"carrier drop", [](Term& t, double at) { t.line.hangUpAt = at; }},
      {"hang-up signal",
       [](Term& t, double at) { t.events.hangUpSignalAt = at; }},
      {"local keyboard at end of file",
       [](Term& t, double at) {
         // CheckSession may look at the console without waiting first, so the hook alone would
         // come too late when the time has already been reached.
         if (at <= t.clock.mono) t.console.hungUp = true;
         // `at` is copied because the hook outlives this call; the Term is the test's own and
         // lasts until the wait has ended.
         t.events.onWait = [&t, at] {
           if (t.clock.mono >= at) t.console.hungUp = true;
         };
       }},
  };
  const std::vector<std::pair<const char*, std::function<void(Door&)>>> checks =
      {{"GetKey", [](Door& d) { GetKey(d, "YNyn"); }},
       {"WaitAnyKey", [](Door& d) { WaitAnyKey(d); }},
       {"WarnInactivity", [](Door& d) { WarnInactivity(d); }},
       {"Delay", [](Door& d) { Delay(d, 10); }}};
  for (const auto& [cause, arm] : causes) {
    for (const auto& [check, runCheck] : checks) {
      SCOPED_TRACE(std::string(cause) + " in " + check);
      Term t;
      arm(t, t.start + 1);
      const std::function<void(Door&)>& run = runCheck;
      EXPECT_EQ(t.Run([&] { run(t.door); }), kExitGoodbye);
      EXPECT_GE(t.Since(), 1);
      // The loss is noticed at the next pass, at most a quarter second after it happens at 1 s.
      EXPECT_LT(t.Since(), 1.3);
      EXPECT_FALSE(t.door.visit.ends.endedForInactivity);
    }
    SCOPED_TRACE(std::string(cause) + " in CheckSession(false)");
    Term t;
    // The caller is gone before the check starts. Passing false suspends only the time limit, so
    // this check still ends the visit.
    arm(t, t.start);
    EXPECT_EQ(t.Run([&] { CheckSession(t.door, false); }), kExitGoodbye);
  }
}

TEST(CallerGone, ALocalVisitHasNoCarrierToLose) {
  Term t;
  // Turns the remote visit set up by Term into a local one; from then on the dropped carrier below
  // has no say.
  t.OpenLocal();
  t.line.carrier = false;
  EXPECT_FALSE(CallerGone(t.door));
  EXPECT_EQ(t.Run([&] { CheckSession(t.door, true); }), -1);
}

TEST(Show, SameBytesToBothSidesAndLocalOnlyText) {
  Term t;
  Show(t.door, "\x1b[1;1Hhello");
  EXPECT_EQ(t.console.out, "\x1b[1;1Hhello");
  EXPECT_EQ(t.line.out, "\x1b[1;1Hhello");
  // Continues at the console's cursor, right after the hello, which is why row 1 reads as one run
  // of text.
  ShowLocal(t.door, "only here\r\n");
  EXPECT_EQ(t.line.out, "\x1b[1;1Hhello");
  EXPECT_EQ(t.console.screen.Trimmed(1), "helloonly here");
  ClearLocalText(t.door);
  EXPECT_EQ(t.console.screen.Trimmed(1), "");
  EXPECT_EQ(t.line.out, "\x1b[1;1Hhello") << "the caller's screen is kept";
}

}  // namespace
}  // namespace quentar::test
