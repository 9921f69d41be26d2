#include "records/visit_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "visit/end.h"

namespace quentar::test {
namespace {

// The fake clock starts at 12:00:00 on 06-15-2026.
const std::string kStart = "06-15-2026 12:";

TEST(VisitLog, OneLineSaysWhoPlayedHowLongAndHowTheVisitEnded) {
  struct Case {
    VisitEnd end;
    std::string notice;
    std::string ending;
    bool sysopHungUp = false;
  } cases[] = {
      {VisitEnd{EndCause::kDeclined}, "", "goodbye"},
      {VisitEnd{EndCause::kOutOfPlays}, "", "goodbye, out of plays"},
      {VisitEnd{EndCause::kCallerGone}, "", "hang-up"},
      {VisitEnd{EndCause::kCallerGone}, "", "hang-up by the sysop (Alt-H)",
       true},
      {VisitEnd{EndCause::kTimeUp}, "", "time used up"},
      {VisitEnd{EndCause::kInactivity}, "", "inactivity"},
      {VisitEnd{EndCause::kRefused}, "This game requires ANSI!\r\n",
       "refused: This game requires ANSI!"},
      {VisitEnd{EndCause::kRefused},
       "Your BBS dropfile type is not supported by this game.\r\n"
       "QUENTAR accepts CHAIN.TXT.\r\n",
       "refused: Your BBS dropfile type is not supported by this game. / "
       "QUENTAR accepts CHAIN.TXT."},
      {VisitEnd{EndCause::kError, Handler::kSaving, 61,
                "writing QUENTAR.USR: No space left on device"},
       "", "error 61, writing QUENTAR.USR: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    TestDoor t;
    t.door.session.connectionText = "38400";
    t.door.session.node = "3";
    t.door.visit.notices.lastNotice = c.notice;
    t.door.visit.tally.gamesDealt = 3;
    t.door.visit.tally.gamesWon = 1;
    t.door.visit.ends.sysopHungUp = c.sysopHungUp;
    t.clock.Advance(754);  // 12 minutes 34 seconds
    EXPECT_EQ(VisitLogLine(t.door, c.end),
              "06-15-2026 12:12:34 [node 3] \"JOHN SMITH\" (38400) 12.5 min, "
              "3 dealt, 1 won: " +
                  c.ending + "\n");
  }
}

// A wall clock at midnight that moves on a little at every reading, as the
// real one does: one reading gives a date and a time that belong together.
class MidnightClock : public FakeClock {
 public:
  MidnightClock() { wallAtStart = 86399.8 - 1000; }  // 23:59:59.8 at start
  LocalMoment Now() override { return Read(); }
  double SecondsSinceMidnight() override { return Read().secondsSinceMidnight; }
  std::string Today() override { return Read().date; }

 private:
  LocalMoment Read() {
    const double at = wallAtStart + mono;
    mono += 0.3;
    if (at < 86400) return {"06-15-2026", at};
    return {"06-16-2026", at - 86400};
  }
};

TEST(VisitLog, TheDateAndTimeOfALineAreOneReading) {
  TestDoor t;
  MidnightClock midnight;
  t.door.io.clock = &midnight;
  const std::string line = VisitLogLine(t.door, VisitEnd{EndCause::kDeclined});
  EXPECT_EQ(line.substr(0, 20), "06-15-2026 23:59:59 ") << line;
}

// Every line names the node: the dropfile's, else the configuration's file
// name; before the caller is known it says so.
TEST(VisitLog, EveryLineNamesTheNodeAndACallerNotKnownYet) {
  struct Case {
    const char* node;
    const char* tail;
    const char* name;
    const char* start;
  } cases[] = {
      {"2", "/bbs/node2.cfg", "ADA", "[node 2] \"ADA\" (38400) "},
      {"", "/bbs/node2.cfg /U", "ADA", "[node2.cfg] \"ADA\" (38400) "},
      {"", "", "ADA", "[no configuration] \"ADA\" (38400) "},
      {"", "node1.cfg", "", "[node1.cfg] caller not known yet "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TestDoor t;
    t.door.session.node = c.node;
    t.door.visit.start.commandTail = c.tail;
    t.door.session.callerName = c.name;
    if (c.name[0] == '\0') t.door.session.connectionText.clear();
    EXPECT_EQ(VisitLogLine(t.door, VisitEnd{EndCause::kDeclined}),
              "06-15-2026 12:00:00 " + std::string(c.start) +
                  "0.0 min, 0 dealt, 0 won: goodbye\n");
  }
  TestDoor t;
  t.door.visit.start.commandTail = "node1.cfg";
  EXPECT_EQ(
      SetUpLogLine(t.door, "PLAYER.DOC is not there.\r\nFix: copy it"),
      "06-15-2026 12:00:00 [node1.cfg] set-up: PLAYER.DOC is not there. / "
      "Fix: copy it\n");
}

// A name from outside cannot act on the terminal of a sysop who reads the
// log, nor split its line.
TEST(VisitLog, ANameWithControlBytesStaysOnItsLine) {
  TestDoor t;
  t.door.session.callerName = "EVIL\x1b]0;PWNED\a\r\nX";
  std::string line = VisitLogLine(t.door, VisitEnd{EndCause::kCallerGone});
  EXPECT_EQ(line.substr(0, kStart.size()), kStart);
  EXPECT_NE(line.find("\"EVIL?]0;PWNED???X\""), std::string::npos) << line;
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find('\r'), std::string::npos);
}

// Every end writes its line once, after everything else; an end that came
// again during the goodbye does not change what ended the visit, an error
// on the way does.
TEST(VisitLog, EachVisitAppendsOneLineAtItsEnd) {
  TestDoor t;
  t.OpenRemote();
  t.line.Send("N", 1);
  t.dir.Write(kVisitLogName, "an earlier line\r\n");
  ASSERT_EQ(t.Run([] { EndVisitWith(EndCause::kDeclined); }), kExitGoodbye);
  std::string log = t.dir.Read(kVisitLogName);
  ASSERT_EQ(log.substr(0, 17), "an earlier line\r\n");
  EXPECT_EQ(log.size() - log.rfind(": goodbye\n"), 10u) << log;

  TestDoor gone;
  gone.OpenRemote();
  gone.line.hangUpAt = gone.clock.mono + 2;  // at the high-score offer
  ASSERT_EQ(gone.Run([] { EndVisitWith(EndCause::kDeclined); }), kExitGoodbye);
  log = gone.dir.Read(kVisitLogName);
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
  EXPECT_NE(log.find(": goodbye\n"), std::string::npos) << log;

  TestDoor failing;
  failing.OpenLocal();
  failing.files.Fail(kUserFileName, kErrDiskFull);
  ASSERT_EQ(failing.Run([] { EndVisitWith(EndCause::kCallerGone); }),
            kExitError);
  log = failing.dir.Read(kVisitLogName);
  EXPECT_NE(log.find(": error 61, opening QUENTAR.USR: injected error 61\n"),
            std::string::npos)
      << log;
}

// A log that cannot be written changes nothing about how the visit ends.
TEST(VisitLog, ALogThatCannotBeWrittenIsNoError) {
  TestDoor t;
  t.OpenLocal();
  t.console.Key("N");
  t.files.Fail(kVisitLogName, kErrPermission);
  EXPECT_EQ(t.Run([] { EndVisitWith(EndCause::kDeclined); }), kExitGoodbye);
  EXPECT_FALSE(t.dir.Has(kVisitLogName));
  EXPECT_FALSE(t.dir.Has(kErrorLogName));
}

// A log that is full and cannot become QUENTAR.LOG.1 (a directory there)
// stops: its last line says why, and the sysop is told on the console and
// on standard error, once; the visits after add nothing and say nothing.
// Once the way is clear the log rotates and goes on.
TEST(VisitLog, AFullLogThatCannotRotateSaysOnceThatItStopped) {
  TestDoor t;
  std::string full;
  while (full.size() < kVisitLogLimit) full += std::string(78, 'x') + "\r\n";
  t.dir.Write(kVisitLogName, full);
  ASSERT_EQ(mkdir(t.dir.File(kOldVisitLogName).c_str(), 0755), 0);
  const std::string why = "renaming " + t.dir.File(kVisitLogName) + " over " +
                          t.dir.File(kOldVisitLogName) + ": Not a regular file";
  for (int visit = 0; visit < 3; ++visit) {
    LogVisit(t.door, VisitEnd{EndCause::kDeclined});
  }
  const std::string stop =
      "06-15-2026 12:00:00 [no configuration] the visit log stops here: " +
      why + "\n";
  const std::string log = t.dir.Read(kVisitLogName);
  EXPECT_EQ(log.size(), full.size() + stop.size());
  EXPECT_TRUE(log == full + stop) << log.substr(full.size());
  const std::string notice =
      "\r\nThe visit log QUENTAR.LOG has stopped: it is full and cannot "
      "become QUENTAR.LOG.1 (" +
      why +
      "). Make QUENTAR.LOG.1 a file the door may replace, or remove it, and "
      "the log goes on.\r\n";
  EXPECT_EQ(t.console.standardError, std::vector<std::string>{notice});

  ASSERT_EQ(rmdir(t.dir.File(kOldVisitLogName).c_str()), 0);
  LogVisit(t.door, VisitEnd{EndCause::kDeclined});
  EXPECT_TRUE(t.dir.Read(kOldVisitLogName) == full + stop);
  EXPECT_EQ(t.dir.Read(kVisitLogName).find("\"JOHN SMITH\""),
            std::string("06-15-2026 12:00:00 [no configuration] ").size());
  EXPECT_EQ(t.console.standardError.size(), 1u);
}

// A log that is a link to the user file (or another of the door's files)
// gets no line: the players stay as they were.
TEST(VisitLog, ALogLinkedToTheUserFileLeavesThePlayersAlone) {
  TestDoor t;
  t.door.config.ansiBulletinPath = "HIGH.ANS";
  t.dir.Write(kUserFileName, std::string(75, 'p'));
  t.dir.Write("HIGH.ANS", "bulletin");
  for (const char* target : {kUserFileName, "HIGH.ANS"}) {
    unlink(t.dir.File(kVisitLogName).c_str());
    ASSERT_EQ(symlink(target, t.dir.File(kVisitLogName).c_str()), 0);
    LogVisit(t.door, VisitEnd{EndCause::kDeclined});
  }
  EXPECT_EQ(t.dir.Read(kUserFileName), std::string(75, 'p'));
  EXPECT_EQ(t.dir.Read("HIGH.ANS"), "bulletin");
}

}  // namespace
}  // namespace quentar::test
