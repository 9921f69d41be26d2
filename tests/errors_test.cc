/*
 * Checks how a failed file step is retried, and how the visit ends and leaves a log when retrying
 * does not help. A step returns a Status to Guard, which asks by handler and code whether to pause
 * and run it again; a failure it gives up on ends the visit, and FatalError turns handler, code
 * and detail into the console notice and QUENTAR.ERR. The tests drive this through TestDoor, whose
 * files fail on request and whose clock records the time slept, so waits can be checked exactly.
 * Expected logs are spelled out once and elsewhere built with ErrorLogText.
 */
#include "session/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

// A guarded step that reads a small file through the door's file system.
Status ReadSample(Door& door, int& runs) {
  // Counted before the read, so a failed try counts too; the tests compare this number with the
  // pauses taken.
  ++runs;
  std::vector<std::string> lines;
  return door.io.files->ReadLines("SAMPLE.TXT", 0, lines);
}

TEST(ErrorLog, HoldsTheErrorLineAndTheHandlersAdvice) {
  struct Case {
    Handler handler;
    ErrorCode code;
    const char* log;
  } cases[] = {
      {Handler::kConfig, 62,
       "UNEXPECTED ERROR: # 62 \r\n"
       "Error occured while reading your config file!\r\n"
       "Make sure your config file has 12 lines (at least) and\r\n"
       "it is setup properly.\r\n"},
      {Handler::kDropfile, 53,
       "UNEXPECTED ERROR: # 53 \r\n"
       "Error occured while reading your dropfile!\r\n"
       "Make sure the dropfile exists, and in the location\r\n"
       "you set in the configuration file.\r\n"},
      {Handler::kLocalName, 57,
       "UNEXPECTED ERROR: # 57 \r\n"
       "Error occured while reading your user file!\r\n"
       "More than likely it is corrupt.  Just delete the file\r\n"
       "QUENTAR.USR and it should work correctly.  This will delete\r\n"
       "all your users from the game though.\r\n"},
      {Handler::kCheckIn, 61,
       "UNEXPECTED ERROR: # 61 \r\n"
       "Error occured while reading your user file!\r\n"
       "More than likely it is corrupt.  Just delete the file\r\n"
       "QUENTAR.USR.  This will delete all of your users from the\r\n"
       "game though.\r\n"},
      {Handler::kInstructions, 75,
       "UNEXPECTED ERROR: # 75 \r\n"
       "Error occured while reading the PLAYER.DOC file!\r\n"
       "Make sure it still exists.  If not, get a new one from the "
       "compressed\r\n"
       "package of the game.\r\n"},
      {Handler::kSaving, 5,
       "UNEXPECTED ERROR: # 5 \r\n"
       "Error occured while reading and writing your user file!\r\n"
       "More than likely this file has become corrupt.\r\n"
       "Just delete QUENTAR.USR file to fix it.  This will delete\r\n"
       "all of your users from the game though.\r\n"},
      {Handler::kBulletins, 76,
       "UNEXPECTED ERROR: # 76 \r\n"
       "Error occured while reading your user file and writing the "
       "highscore files!\r\n"
       "Make sure your config file has the correct pathanmes for the "
       "highscore\r\n"
       "files.  Also, make sure the paths you set exist.  If the highscore "
       "files\r\n"
       "are OK, then the problem must lie in your user file.\r\n"
       "Just delete the QUENTAR.USR file.  This will delete your users from "
       "the game\r\n"
       "though.\r\n"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.OpenRemote();
    // No detail is passed here, so the log is just the error line and the advice. The same code
    // can carry different advice, which is why the handler is an argument of its own.
    int status = FatalError(t.door, c.handler, c.code);
    EXPECT_EQ(status, kExitError);
    EXPECT_EQ(t.dir.Read("QUENTAR.ERR"), c.log);
    EXPECT_EQ(ErrorLogText(c.handler, c.code), c.log);
  }
}

// The sign takes the column in front of the number: 62 gives "# 62 " and -1 gives "#-1 ". The
// blank after the number is part of the line and also lands in the log.
TEST(ErrorLine, WritesTheCodeWithBlanksAround) {
  EXPECT_EQ(ErrorLine(62), "UNEXPECTED ERROR: # 62 ");
  EXPECT_EQ(ErrorLine(5), "UNEXPECTED ERROR: # 5 ");
  EXPECT_EQ(ErrorLine(-1), "UNEXPECTED ERROR: #-1 ");
}

TEST(FatalError, TellsOnlyTheSysopAndReleasesEverythingFirst) {
  TestDoor t;
  t.OpenRemote();
  // The log must come after the console and the port are released.
  struct Watch : ForwardingFiles {
    explicit Watch(TestDoor& t) : ForwardingFiles(t.files), t(t) {}
    TestDoor& t;
    // Both start at the opposite of what the test expects, so a FatalError that never writes a
    // file fails the checks below instead of passing by default.
    bool consoleClosed = false, lineOpen = true;
    Status WriteFile(const std::string& p, std::string_view b) override {
      // Sampled at the moment of the write. Looking at the console and the line after FatalError
      // returns would show that they were closed, but not that this came first.
      consoleClosed = t.console.closed;
      lineOpen = t.line.open;
      return ForwardingFiles::WriteFile(p, b);
    }
  } watch(t);
  t.door.io.files = &watch;

  int status = FatalError(t.door, Handler::kSaving, 57);
  EXPECT_EQ(status, kExitError);
  ASSERT_EQ(t.console.notices.size(), 1u);
  EXPECT_EQ(t.console.notices[0], "\r\nUNEXPECTED ERROR: # 57 \r\n");
  EXPECT_EQ(t.console.screen.Trimmed(2), "UNEXPECTED ERROR: # 57");
  // The caller is connected, so an empty result means the error text was kept from the remote
  // side.
  EXPECT_EQ(t.TakeCallerBytes(), "");
  EXPECT_TRUE(watch.consoleClosed);
  EXPECT_FALSE(watch.lineOpen);
  // More than one close is accepted; what matters is that the line was shut before the log was
  // written.
  EXPECT_GE(t.line.closes, 1);
  EXPECT_TRUE(t.dir.Has("QUENTAR.ERR"));
}

// A log that cannot be written (a read-only directory, a full disk) is not
// lost: its text goes to the console and to standard error, with why.
TEST(FatalError, ALogThatCannotBeWrittenGoesToTheConsoleAndStandardError) {
  TestDoor t;
  t.files.Fail("QUENTAR.ERR", kErrDiskFull);
  int status = FatalError(t.door, Handler::kConfig, 62, "reading X: short");
  EXPECT_EQ(status, kExitError);
  EXPECT_FALSE(t.dir.Has("QUENTAR.ERR"));
  // The first notice is the usual error line; the second carries the log that found no place on
  // disk. Standard error gets only the second.
  ASSERT_EQ(t.console.notices.size(), 2u);
  const std::string log =
      ErrorLogText(Handler::kConfig, 62, "reading X: short");
  EXPECT_EQ(t.console.notices[1],
            "\r\nThe error log could not be written (writing QUENTAR.ERR: "
            "injected error 61); it says:\r\n" +
                log);
  ASSERT_EQ(t.console.standardError.size(), 1u);
  EXPECT_EQ(t.console.standardError[0], t.console.notices[1]);
}

TEST(FatalError, EachLogReplacesTheLastOne) {
  TestDoor t;
  // Longer than the logs that follow, so appending, or overwriting without truncating, would leave
  // some of the x's behind and break the comparison.
  t.dir.Write("QUENTAR.ERR", std::string(500, 'x'));
  EXPECT_EQ(FatalError(t.door, Handler::kBulletins, 61), kExitError);
  EXPECT_EQ(FatalError(t.door, Handler::kDropfile, 62), kExitError);
  EXPECT_EQ(t.dir.Read("QUENTAR.ERR"), ErrorLogText(Handler::kDropfile, 62));
}

TEST(IsRetried, EachHandlerRetriesItsOwnConflicts) {
  const Handler all[] = {Handler::kConfig,       Handler::kDropfile,
                         Handler::kLocalName,    Handler::kCheckIn,
                         Handler::kInstructions, Handler::kSaving,
                         Handler::kBulletins};
  // Includes 0, the code of a successful Status, which no handler may retry.
  const ErrorCode codes[] = {5,  6,  52, 53, 54, 55, 57, 61,
                             62, 64, 67, 70, 71, 75, 76, 0};
  for (Handler h : all) {
    for (ErrorCode code : codes) {
      // The whole retry rule: 70 and 55 are retried under every handler, 75 under all but
      // kInstructions, and 52 under kLocalName alone.
      bool expected = code == 70 || code == 55 ||
                      (code == 75 && h != Handler::kInstructions) ||
                      (code == 52 && h == Handler::kLocalName);
      EXPECT_EQ(IsRetried(h, code), expected)
          << "handler " << static_cast<int>(h) << " code " << code;
    }
  }
}

TEST(Guard, WaitsOutAShortLockAndCarriesOn) {
  TestDoor t;
  t.dir.Write("SAMPLE.TXT", "a\r\n");
  // Three failures and then success: four runs with a 0.05 second pause after each failure, 0.15
  // seconds in all.
  t.files.Fail("SAMPLE.TXT", kErrPermission, 3);
  int runs = 0;
  int status = t.Run([&] {
    Guard(FileWorkOf(t.door), Handler::kCheckIn,
          [&] { return ReadSample(t.door, runs); });
  });
  // Run gives -1 when the body returns without ending the visit, so this shows that Guard came
  // back normally.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(runs, 4);
  EXPECT_NEAR(t.clock.slept, 3 * 0.05, 1e-9);
  EXPECT_FALSE(t.dir.Has("QUENTAR.ERR"));
  EXPECT_TRUE(t.console.notices.empty());
}

TEST(Guard, GivesUpOnAConflictThatNeverEnds) {
  TestDoor t;
  t.dir.Write("SAMPLE.TXT", "a\r\n");
  t.files.Fail("SAMPLE.TXT", kErrAlreadyOpen);
  int runs = 0;
  int status = t.Run([&] {
    Guard(FileWorkOf(t.door), Handler::kSaving, [&] {
      // A retry loop that never pauses would never see the fake clock move.
      if (runs > 100000) return Status::Failure(kErrDeviceIo);
      return ReadSample(t.door, runs);
    });
  });
  EXPECT_EQ(status, kExitError);
  EXPECT_NEAR(t.clock.slept, 10.0, 0.1);
  // Every try was followed by a pause: never a spin.
  EXPECT_NEAR(runs * 0.05, t.clock.slept + 0.05, 1e-6);
  EXPECT_EQ(t.dir.Read("QUENTAR.ERR"),
            ErrorLogText(Handler::kSaving, 55,
                         "reading SAMPLE.TXT: injected error 55"));
}

TEST(Guard, ACodeRetriedByOneHandlerIsFatalUnderAnother) {
  struct Case {
    Handler handler;
    ErrorCode code;
    bool retried;
  } cases[] = {
      {Handler::kInstructions, kErrAccess, false},
      {Handler::kCheckIn, kErrAccess, true},
      {Handler::kLocalName, kErrBadFileNumber, true},
      {Handler::kCheckIn, kErrBadFileNumber, false},
      {Handler::kConfig, kErrPastEnd, false},
      {Handler::kDropfile, kErrFileNotFound, false},
  };
  for (const Case& c : cases) {
    TestDoor t;
    t.dir.Write("SAMPLE.TXT", "a\r\n");
    // Two failures separate the outcomes: a retried code succeeds on the third run, while a fatal
    // one stops after the first with nothing slept.
    t.files.Fail("SAMPLE.TXT", c.code, 2);
    int runs = 0;
    int status = t.Run([&] {
      Guard(FileWorkOf(t.door), c.handler,
            [&] { return ReadSample(t.door, runs); });
    });
    SCOPED_TRACE(c.code);
    if (c.retried) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(runs, 3);
    } else {
      EXPECT_EQ(status, kExitError);
      EXPECT_EQ(runs, 1);
      EXPECT_EQ(t.clock.slept, 0);
      EXPECT_EQ(t.dir.Read("QUENTAR.ERR"),
                ErrorLogText(c.handler, c.code,
                             "reading SAMPLE.TXT: injected error " +
                                 std::to_string(c.code)));
    }
  }
}

// What the step returned is the whole failure: its message (or what the
// code means when it has none) and its denial, which stops the retries of
// a code that a lock shares.
TEST(Guard, TakesTheFailureAndItsDenialFromWhatTheStepReturned) {
  // Shares its code with the "a lock" case below, so only the denial can explain why one is
  // retried and the other is not.
  const Denial refused{Denial::Kind::kPermission, "/srv/bbs/QUENTAR.USR",
                       false};
  struct Case {
    const char* what;
    Status failure;
    bool retried;
    bool denied;
    std::string text;  // the VisitEnd's failure, before any advice
  } cases[] = {
      {"a message", Status::Failure(kErrDeviceIo, "writing X: I/O error"),
       false, false, "writing X: I/O error"},
      {"no message", Status::Failure(kErrPastEnd), false, false,
       "error 62: input past end of file"},
      {"a lock", Status::Failure(kErrPermission, "locking X: held"), true,
       false, "locking X: held"},
      {"a denial",
       Status::Failure(kErrPermission,
                       "opening /srv/bbs/QUENTAR.USR: Permission denied",
                       refused),
       false, true, "opening /srv/bbs/QUENTAR.USR: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    int runs = 0;
    // Guard is called outside Run here, so its VisitEnd reaches the test and its fields can be
    // read directly.
    try {
      Guard(FileWorkOf(t.door), Handler::kSaving, [&] {
        ++runs;
        return c.failure;
      });
      ADD_FAILURE() << "the step never succeeds";
    } catch (const VisitEnd& end) {
      EXPECT_EQ(end.code, c.failure.code());
      EXPECT_EQ(end.denied, c.denied);
      // Advice follows the failure text on a new line, and only for a denial.
      const std::string advice =
          c.denied ? "\r\n" + DenialAdvice(t.probes, refused) : "";
      EXPECT_EQ(end.failure, c.text + advice);
    }
    EXPECT_EQ(runs > 1, c.retried) << runs << " tries";
  }
}

TEST(Status, SuccessCarriesNothingAndAFailureKeepsItsWordsInCopies) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.code(), 0);
  EXPECT_EQ(ok.message(), "");
  EXPECT_EQ(ok.denial().kind, Denial::Kind::kNone);

  // The message stays empty in the Status itself; the words for a bare code are supplied later, as
  // the "no message" case above shows.
  const Status bare = Status::Failure(kErrPastEnd);
  EXPECT_FALSE(bare.ok());
  EXPECT_EQ(bare.message(), "");

  Status copy = Status::Failure(
      kErrPermission, "replacing /x/H.ANS: Read-only file system",
      Denial{Denial::Kind::kReadOnly, "/x/H.ANS", false});
  const Status kept = copy;
  // Overwriting the source after copying shows that the copy holds its own message and denial
  // path.
  copy = Status();
  EXPECT_EQ(kept.code(), kErrPermission);
  EXPECT_EQ(kept.message(), "replacing /x/H.ANS: Read-only file system");
  EXPECT_EQ(kept.denial().kind, Denial::Kind::kReadOnly);
  EXPECT_EQ(kept.denial().path, "/x/H.ANS");
  EXPECT_TRUE(copy.ok());
}

}  // namespace
}  // namespace quentar::test
