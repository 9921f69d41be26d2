/*
 * Checks the start of a visit against a fake door: stale user records are purged, the caller's
 * record is found or made, a local player is asked for a name, and the daily play limit is
 * applied. Each test writes a user file, runs one step inside t.Run, then reads back the file, the
 * error log and the console. Run gives -1 when the step returns normally and an exit status when
 * the step ends the visit. The steps share the door's player record and its copy playerAtCheckIn,
 * which tests that skip check-in set by hand before anything is saved. Several tests put a second
 * node on the same directory to see when the file lock is held.
 */
#include "records/checkin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/user_record.h"
#include "session/errors.h"
#include "visit/goodbye.h"
#include "visit/local_name.h"
#include "visit/questions.h"
#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"

namespace quentar::test {
namespace {

// The expected ages, the daily limit and the fresh records are all worked out from this date, so
// it has to stay equal to the fake clock's date.
const char* const kToday = "06-15-2026";  // the fake clock's date
const char* const kYesterday = "06-14-2026";

// Compared byte for byte with the log, so spelling, double spaces and line ends must match what
// check-in writes. The local name prompt logs a different text for the same file.
const std::string kCheckInLog =
    "Error occured while reading your user file!\r\n"
    "More than likely it is corrupt.  Just delete the file\r\n"
    "QUENTAR.USR.  This will delete all of your users from the\r\n"
    "game though.\r\n";

// In expected, 'N' means the purged byte keeps whatever was stored and 'Y' means it must read 'Y'
// afterwards.
struct PurgeCase {
  float purgeDays;
  std::string expected;  // purged byte of each record below, in order
};

// A record goes when its age in days is strictly greater than purgeDays. With a limit of 30, 05-16
// is exactly 30 days old and stays, while 05-15 is 31 days old and goes.
TEST(CheckIn, PurgesRecordsOlderThanThePurgeDaysAndNothingElse) {
  // The last three records cover the edges: a date in the future has a negative age and stays even
  // at 0 days, an already purged record stays purged, and a stored byte that is neither 'Y' nor
  // 'N' still becomes 'Y'.
  const std::vector<UserRecord> file = {
      Player("TODAY", kToday, 1),
      Player("YESTERDAY", kYesterday, 2),
      Player("THIRTY DAYS", "05-16-2026", 3),
      Player("THIRTY-ONE DAYS", "05-15-2026", 4),
      Player("NEXT MONTH", "07-15-2026", 5),
      Player("LONG GONE", "01-01-2000", 6, 0, 0, 0, 'Y'),
      Player("ODD BYTE", "01-01-2000", 7, 0, 0, 0, 'x'),
  };
  // purgeDays is a fraction-capable number: 30.5 gives the same result as 30 for these whole-day
  // ages, because 31 is above both and 30 is above neither.
  const std::vector<PurgeCase> cases = {
      {0, "NYYYNYY"},
      {30, "NNNYNYY"},
      {30.5f, "NNNYNYY"},
      {31, "NNNNNYY"},
  };
  for (const PurgeCase& c : cases) {
    // A fresh door and file for each limit, since the purge changes the file and would spoil the
    // next case.
    TestDoor t;
    WriteUsers(t, file);
    t.door.config.purgeDays = c.purgeDays;
    ASSERT_EQ(t.Run([&] {
      CheckInPlayer(FileWorkOf(t.door), t.door.config,
                    t.door.session.callerName, t.door.player,
                    t.door.playerAtCheckIn);
    }),
              -1)
        << c.purgeDays;

    std::string before = UserFileBytes(file);
    std::string after = t.dir.Read(kUserFileName);
    ASSERT_EQ(after.size(), before.size());
    std::string bytes;
    for (size_t k = 0; k < file.size(); ++k) {
      // 'N' maps to the stored byte rather than to a literal 'N', so an untouched record is
      // compared with what it held before.
      char expected = c.expected[k] == 'N' ? file[k].purged : 'Y';
      // Records are 75 bytes long with the purged byte last, at offset 74. The fourth record (k =
      // 3) therefore has its byte at 3 * 75 + 74 = 299.
      EXPECT_EQ(after[k * 75 + 74], expected)
          << file[k].name << " at " << c.purgeDays << " days";
      // Nothing but the purged byte ever changes.
      EXPECT_EQ(after.substr(k * 75, 74), before.substr(k * 75, 74));
    }
  }
}

// The purge comes before the look-up. 04-01 is 75 days before the fake date, so the caller's
// record is purged first, no longer matches, and the caller starts again with zero scores and
// today's date. The test relies on the default purgeDays being below 75.
TEST(CheckIn, TheCallersOwnStaleRecordIsPurgedFirst) {
  TestDoor t;
  WriteUsers(t, {Player("JOHN SMITH", "04-01-2026", 500, 40, 3, 2)});
  ASSERT_EQ(t.Run([&] {
    CheckInPlayer(FileWorkOf(t.door), t.door.config, t.door.session.callerName,
                  t.door.player, t.door.playerAtCheckIn);
  }),
            -1);
  EXPECT_EQ(ReadUsers(t)[0].purged, 'Y');
  EXPECT_EQ(t.door.player.totalScore, 0);
  EXPECT_EQ(t.door.player.gamesPlayed, 0);
  EXPECT_EQ(t.door.player.lastPlayed, kToday);
}

// The look-up ignores case, passes over purged records and stops at the first match left. Here
// record 2 is purged, so record 3 wins over record 4 although its date is older and its name is in
// lower case.
TEST(CheckIn, TheLowerOfTwoMatchingRecordsBecomesTheCurrentRecordAsStored) {
  TestDoor t;
  WriteUsers(t, {Player("ANN", kToday, 1),
                 Player("JOHN SMITH", kToday, 9, 9, 9, 9, 'Y'),
                 Player("john smith", kYesterday, 10, 11, 2, 3),
                 Player("JOHN SMITH", kToday, 20, 21, 4, 5)});
  t.door.session.callerName = "John Smith";
  ASSERT_EQ(t.Run([&] {
    CheckInPlayer(FileWorkOf(t.door), t.door.config, t.door.session.callerName,
                  t.door.player, t.door.playerAtCheckIn);
  }),
            -1);
  const UserRecord& p = t.door.player;
  // The name stays in its stored form and is not replaced by the caller's spelling. The date stays
  // yesterday's too, as check-in does not move an existing record to the new day.
  EXPECT_EQ(p.name, Field("john smith"));
  EXPECT_EQ(p.lastPlayed, kYesterday);
  EXPECT_EQ(p.totalScore, 10);
  EXPECT_EQ(p.gamesPlayed, 11);
  EXPECT_EQ(p.playsToday, 2);
  EXPECT_EQ(p.gamesWon, 3);
  // playerAtCheckIn must start out identical to the current record; comparing the encoded bytes
  // covers all stored fields at once.
  EXPECT_EQ(EncodeRecord(t.door.playerAtCheckIn), EncodeRecord(p));
}

TEST(CheckIn, ANewPlayerGetsAFreshRecordInMemoryOnly) {
  TestDoor t;  // no user file yet
  t.door.session.callerName = "Jane Doe  ";
  // Filled with leftovers on purpose: a field that check-in forgot to reset would show up as a 7
  // or as the old name.
  t.door.player = Player("LEFT OVER", "01-01-2001", 7, 7, 7, 7);
  ASSERT_EQ(t.Run([&] {
    CheckInPlayer(FileWorkOf(t.door), t.door.config, t.door.session.callerName,
                  t.door.player, t.door.playerAtCheckIn);
  }),
            -1);
  const UserRecord& p = t.door.player;
  // The trailing blanks of the caller's name are dropped for a new record.
  EXPECT_EQ(p.name, "Jane Doe");
  EXPECT_EQ(p.lastPlayed, kToday);
  EXPECT_EQ(p.totalScore, 0);
  EXPECT_EQ(p.gamesPlayed, 0);
  EXPECT_EQ(p.playsToday, 0);
  EXPECT_EQ(p.gamesWon, 0);
  EXPECT_EQ(p.purged, 'N');
  EXPECT_EQ(t.door.playerAtCheckIn.gamesPlayed, 0);
  // Check-in creates the user file when there is none but leaves it empty; a new player's record
  // does not reach the disk at this point.
  EXPECT_TRUE(t.dir.Has(kUserFileName));
  EXPECT_EQ(t.dir.Read(kUserFileName), "");
}

// The date is checked even on a record that is already purged, so both purged bytes must stop the
// visit in the same way.
TEST(CheckIn, ARecordWithoutAValidDateStopsTheVisitWithError5) {
  for (char purged : {'N', 'Y'}) {
    TestDoor t;
    WriteUsers(t, {Player("ANN", kToday),
                   Player("BAD", "13-45-2026", 0, 0, 0, 0, purged)});
    EXPECT_EQ(t.Run([&] {
      CheckInPlayer(FileWorkOf(t.door), t.door.config,
                    t.door.session.callerName, t.door.player,
                    t.door.playerAtCheckIn);
    }),
              kExitError)
        << purged;
    // The log holds three parts in order: the error number, the handler's advice, and the detail
    // of the failure. Records are numbered from 1 there, so the second one is "record 2".
    EXPECT_EQ(t.dir.Read(kErrorLogName),
              "UNEXPECTED ERROR: # 5 \r\n" + kCheckInLog +
                  "reading QUENTAR.USR: record 2 is dated \"13-45-2026\", "
                  "not MM-DD-YYYY\r\n");
    EXPECT_NE(t.console.out.find("UNEXPECTED ERROR: # 5 "), std::string::npos);
  }
}

// One injected error and the pass that meets it. retried says whether that pass tries again until
// the open succeeds or ends the visit with an error log.
struct HandlerCase {
  const char* what;
  bool localPrompt;  // PromptLocalName, else CheckInPlayer
  ErrorCode code;
  bool retried;
};

// The two passes do not treat the same codes alike: 52 is retried at the prompt but ends the visit
// at check-in, while 70 and 75 are retried by both.
TEST(CheckIn, EachPassRetriesTheSharingConflictsOfItsOwnHandler) {
  const std::vector<HandlerCase> cases = {
      {"check-in 70", false, 70, true},  {"check-in 55", false, 55, true},
      {"check-in 75", false, 75, true},  {"check-in 52", false, 52, false},
      {"check-in 61", false, 61, false}, {"prompt 70", true, 70, true},
      {"prompt 75", true, 75, true},     {"prompt 52", true, 52, true},
      {"prompt 57", true, 57, false},
  };
  for (const HandlerCase& c : cases) {
    TestDoor t;
    WriteUsers(t, {Player("JOHN SMITH", kToday, 5)});
    t.files.Fail(kUserFileName, c.code, 2);
    // Read by the prompt cases alone. The name is in the file, so the prompt accepts it without a
    // question and no key has to be queued.
    t.console.lines.push_back("JOHN SMITH");
    int status = t.Run([&] {
      if (c.localPrompt) {
        PromptLocalName(t.door);
      } else {
        CheckInPlayer(FileWorkOf(t.door), t.door.config,
                      t.door.session.callerName, t.door.player,
                      t.door.playerAtCheckIn);
      }
    });
    // A retried conflict must leave no trace: the step returns normally and no error log is
    // created.
    if (c.retried) {
      EXPECT_EQ(status, -1) << c.what;
      EXPECT_FALSE(t.dir.Has(kErrorLogName)) << c.what;
    } else {
      EXPECT_EQ(status, kExitError) << c.what;
      std::string log = t.dir.Read(kErrorLogName);
      std::string first =
          "UNEXPECTED ERROR: # " + std::to_string(c.code) + " \r\n";
      EXPECT_EQ(log.substr(0, first.size()), first) << c.what;
      const std::string failure = "opening QUENTAR.USR: injected error " +
                                  std::to_string(c.code) + "\r\n";
      // Both handlers begin with the same sentences and end with the same failure detail, but the
      // advice between them differs, so each needs its own expected text.
      if (!c.localPrompt) {
        EXPECT_EQ(log.substr(first.size()), kCheckInLog + failure) << c.what;
      } else {
        EXPECT_EQ(log.substr(first.size()),
                  "Error occured while reading your user file!\r\n"
                  "More than likely it is corrupt.  Just delete the file\r\n"
                  "QUENTAR.USR and it should work correctly.  This will "
                  "delete\r\n"
                  "all your users from the game though.\r\n" +
                      failure)
            << c.what;
      }
    }
  }
}

// A file of many stale records is purged in passes that each hold the lock
// for a bounded number of records: between them another node's save takes
// the lock at once, and what it wrote survives the passes after it.
TEST(CheckIn, ALongPurgeLetsAnotherNodeInBetweenItsPasses) {
  TestDoor t;
  // Two full batches and 10 records more make a third pass necessary, which gives another node two
  // gaps between passes.
  const int64_t stale = 2 * kPurgeBatchRecords + 10;
  std::vector<UserRecord> file(static_cast<size_t>(stale),
                               Player("STALE", "01-01-2000", 3));
  WriteUsers(t, file);
  // Wraps the door's own files to record the lock mode of each open; it takes effect once io.files
  // points at it below.
  WatchedFiles watched(t.files);
  OtherNode other(t.dir.path());
  int saves = 0;
  // Look-ups under the shared lock are passed over, and so is one of the exclusive opens, so three
  // purge passes give two saves. A failed ASSERT in here returns from the lambda alone; the count
  // of saves checked afterwards catches that.
  watched.beforeOpen = [&](LockMode mode) {
    if (mode != LockMode::kExclusive || watched.opens.size() == 1) return;
    // Another node's save, right before this node's next purge pass.
    ASSERT_TRUE(other.Hold(LockMode::kExclusive)) << "the lock is still held";
    // Writing at the file's current length appends a record, so the file grows while the purge is
    // still under way. The passes that follow must cope with a length that has changed.
    int64_t length = 0;
    ASSERT_EQ(other.held->Length(length).code(), 0);
    ASSERT_EQ(
        other.held
            ->Write(length, EncodeRecord(Player(
                                "OTHER " + std::to_string(saves), kToday, 9)))
            .code(),
        0);
    other.Release();
    ++saves;
  };
  t.door.io.files = &watched;
  ASSERT_EQ(t.Run([&] {
    CheckInPlayer(FileWorkOf(t.door), t.door.config, t.door.session.callerName,
                  t.door.player, t.door.playerAtCheckIn);
  }),
            -1);

  EXPECT_EQ(saves, 2);
  // Three purge passes, then a look-up of its own under the shared lock.
  EXPECT_EQ(watched.opens,
            (std::vector<LockMode>{LockMode::kExclusive, LockMode::kExclusive,
                                   LockMode::kExclusive, LockMode::kShared}));
  // Both appended records must still be there behind the stale ones, which shows that no later
  // pass wrote back an old view of the file.
  std::vector<UserRecord> after = ReadUsers(t);
  ASSERT_EQ(after.size(), static_cast<size_t>(stale) + 2);
  for (int64_t k = 0; k < stale; ++k) {
    ASSERT_EQ(after[static_cast<size_t>(k)].purged, 'Y') << k;
  }
  EXPECT_EQ(after[static_cast<size_t>(stale)].name.substr(0, 7), "OTHER 0");
  EXPECT_EQ(after[static_cast<size_t>(stale) + 1].purged, 'N');
}

// The records a pass purges are written a run at a time: each run of
// consecutive records that change takes one write, and a damaged record
// stops the pass only after the runs before it are in the file.
TEST(CheckIn, APurgeWritesEachRunOfPurgedRecordsAtOnce) {
  // Each letter of the pattern stands for one record, and writes counts the write calls on the
  // file, not the records changed.
  struct Case {
    const char* file;  // S stale, F fresh, P stale and purged already, B bad
    int writes;
    bool damaged;
  };
  // An already purged record needs no change and so splits a run: "SPS" takes two writes. In
  // "SFSSBSS" the runs S and SS are written, then the bad record stops the pass and the last two
  // stale records stay as they were.
  const Case cases[] = {
      {"FFF", 0, false},    {"SSSS", 1, false},  {"SSFSS", 2, false},
      {"SPS", 2, false},    {"FSSSF", 1, false}, {"SSB", 1, true},
      {"SFSSBSS", 2, true}, {"BSS", 0, true},
  };
  for (const Case& c : cases) {
    TestDoor t;
    std::vector<UserRecord> records;
    const std::string pattern = c.file;
    for (char kind : pattern) {
      // P shares the old date with S and differs from it in the purged byte alone, set two lines
      // further on.
      const char* date = kind == 'F'   ? kToday
                         : kind == 'B' ? "13-45-2026"
                                       : "01-01-2000";
      records.push_back(Player("P", date, 1, 0, 0, 0, kind == 'P' ? 'Y' : 'N'));
    }
    WriteUsers(t, records);
    WatchedFiles watched(t.files);
    t.door.io.files = &watched;
    int status = t.Run([&] {
      CheckInPlayer(FileWorkOf(t.door), t.door.config,
                    t.door.session.callerName, t.door.player,
                    t.door.playerAtCheckIn);
    });
    EXPECT_EQ(status, c.damaged ? kExitError : -1) << c.file;
    int writes = 0;
    for (const std::string& op : watched.recordOps) writes += op == "write";
    EXPECT_EQ(writes, c.writes) << c.file;
    // Every stale record before the damage (or in the whole file) is
    // purged, and nothing else changed.
    std::vector<UserRecord> after = ReadUsers(t);
    ASSERT_EQ(after.size(), records.size()) << c.file;
    bool reached = false;
    for (size_t k = 0; k < after.size(); ++k) {
      // Once the bad record is reached this stays true, so stale records after it are expected to
      // keep their 'N'.
      reached = reached || pattern[k] == 'B';
      char expected =
          !reached && (pattern[k] == 'S' || pattern[k] == 'P') ? 'Y' : 'N';
      EXPECT_EQ(after[k].purged, expected) << c.file << " record " << k + 1;
      // With the purged byte set back to its old value, equal encodings prove that no other part
      // of the record moved.
      UserRecord same = after[k];
      same.purged = records[k].purged;
      EXPECT_EQ(EncodeRecord(same), EncodeRecord(records[k])) << c.file;
    }
  }
}

TEST(CheckIn, WaitsForAnotherNodesLockThenGoesOn) {
  // A reader elsewhere (a bulletin pass) keeps the purge pass out as surely
  // as a writer: it writes.
  for (LockMode held : {LockMode::kShared, LockMode::kExclusive}) {
    TestDoor t;
    WriteUsers(
        t, {Player("STALE", "01-01-2020"), Player("JOHN SMITH", kToday, 8)});
    OtherNode other(t.dir.path());
    ASSERT_TRUE(other.Hold(held));
    WatchedFiles watched(t.files);
    int refused = 0;
    // Only refusals with kErrPermission are counted. The other node lets go during the third one,
    // so the fourth open is the first that can succeed.
    watched.onOpen = [&](LockMode, ErrorCode c) {
      if (c == kErrPermission && ++refused == 3) other.Release();
    };
    t.door.io.files = &watched;

    ASSERT_EQ(t.Run([&] {
      CheckInPlayer(FileWorkOf(t.door), t.door.config,
                    t.door.session.callerName, t.door.player,
                    t.door.playerAtCheckIn);
    }),
              -1);
    EXPECT_EQ(refused, 3);
    // Refused three times, then one pass purges and looks the caller up.
    EXPECT_EQ(watched.opens, (std::vector<LockMode>{
                                 LockMode::kExclusive, LockMode::kExclusive,
                                 LockMode::kExclusive, LockMode::kExclusive}));
    // The purge and the look-up are both done under that one exclusive open. The file is short
    // enough for a single pass, unlike the long purge above, which needs a shared open for its
    // look-up.
    EXPECT_EQ(ReadUsers(t)[0].purged, 'Y');
    EXPECT_EQ(t.door.player.totalScore, 8);
  }
}

// --- The local name prompt -------------------------------------------------

TEST(LocalPrompt, AKnownNameIsAcceptedWithoutAQuestion) {
  // The typed name matches the record whatever its case, yet the session keeps it as typed.
  TestDoor t;
  WriteUsers(t, {Player("JANE DOE", kToday)});
  // Emptied so that the fields checked below can come from the prompt alone: an hour in seconds,
  // the ANSI and local flags, and the connection text.
  t.door.session = SessionInfo{};
  t.console.lines.push_back("jane doe");
  ASSERT_EQ(t.Run([&] { PromptLocalName(t.door); }), -1);
  EXPECT_EQ(t.door.session.callerName, "jane doe");
  EXPECT_EQ(t.door.session.secondsLeft, "3600");
  EXPECT_EQ(t.door.session.ansiFlag, "1");
  EXPECT_EQ(t.door.session.localFlag, "1");
  EXPECT_EQ(t.door.session.connectionText, "LOCAL");
  EXPECT_EQ(t.console.out, "Enter Your Name:jane doe\r\n");
  EXPECT_EQ(t.console.clears, 1);
}

// The door's own line about the name shows the bytes a terminal would act
// on as "?"; the name is kept as typed.
TEST(LocalPrompt, TheQuestionShowsANameWithControlBytesHarmlessly) {
  TestDoor t;
  t.console.lines = {"EVIL\x1b]0;PWNED\a"};
  t.console.Key("Y");
  ASSERT_EQ(t.Run([&] { PromptLocalName(t.door); }), -1);
  EXPECT_EQ(t.door.session.callerName, "EVIL\x1b]0;PWNED\a");
  EXPECT_NE(t.console.out.find(
                "\r\nEVIL?]0;PWNED? does not appear in the user file!\r\n"),
            std::string::npos);
}

// Both answers are taken in either case, and a key that is neither leaves the question waiting. N
// starts a whole new round with a cleared screen and a new name.
TEST(LocalPrompt, AnUnknownNameIsConfirmedAndNAsksAgain) {
  for (std::string no : {"N", "n"}) {
    TestDoor t;
    WriteUsers(t, {Player("JANE DOE", kToday)});
    t.console.lines = {"NEW ONE", "Other One"};
    t.console.Key("x");  // not an answer: ignored
    t.console.Key(no);
    t.console.Key(no == "N" ? "Y" : "y");
    ASSERT_EQ(t.Run([&] { PromptLocalName(t.door); }), -1);
    EXPECT_EQ(t.door.session.callerName, "Other One");
    // One clear for each name asked for, so two rounds give two.
    EXPECT_EQ(t.console.clears, 2);
    EXPECT_EQ(t.console.out,
              "Enter Your Name:NEW ONE\r\n"
              "\r\nNEW ONE does not appear in the user file!\r\n"
              "Use this name? (Y/N)\r\n"
              "Enter Your Name:Other One\r\n"
              "\r\nOther One does not appear in the user file!\r\n"
              "Use this name? (Y/N)\r\n");
    // After the second clear the screen shows the second round only.
    EXPECT_EQ(t.console.screen.Trimmed(1), "Enter Your Name:Other One");
    EXPECT_EQ(t.console.screen.Trimmed(2), "");
    EXPECT_EQ(t.console.screen.Trimmed(3),
              "Other One does not appear in the user file!");
    EXPECT_EQ(t.console.screen.Trimmed(4), "Use this name? (Y/N)");
    // The questions are for the local console; nothing may go out on the caller's line.
    EXPECT_EQ(t.line.out, "");
  }
}

// An empty line and a console with no line left to read are treated alike: a quiet exit with its
// own status.
TEST(LocalPrompt, AnEmptyNameOrEndOfFileEndsTheProgramQuietly) {
  for (bool endOfFile : {false, true}) {
    TestDoor t;
    if (!endOfFile) t.console.lines.push_back("");
    EXPECT_EQ(t.Run([&] { PromptLocalName(t.door); }), kExitRefused);
    EXPECT_EQ(t.console.out.substr(0, 16), "Enter Your Name:");
    EXPECT_EQ(t.console.out.find("UNEXPECTED"), std::string::npos);
    EXPECT_FALSE(t.dir.Has(kErrorLogName));
    // The program ends before the look-up, as opening the user file would have created it.
    EXPECT_FALSE(t.dir.Has(kUserFileName));
  }
}

TEST(LocalPrompt, HoldsNoLockWhileWaitingForTheAnswer) {
  TestDoor t;
  t.console.lines.push_back("NEW ONE");
  t.console.Key("Y", 5);  // the sysop takes a while
  OtherNode other(t.dir.path());
  int waits = 0, held = 0;
  // On each wait the other node tries for the exclusive lock, which any lock held by the prompt
  // would refuse. The two counts must agree, and the check that waits is above zero keeps the test
  // from passing without a single try.
  t.events.onWait = [&] {
    ++waits;
    if (other.Hold(LockMode::kExclusive)) ++held;
    other.Release();
  };
  ASSERT_EQ(t.Run([&] { PromptLocalName(t.door); }), -1);
  EXPECT_GT(waits, 0);
  EXPECT_EQ(held, waits);
}

// A name the sysop has not said yes to is nobody's: an end at the question
// (left unanswered, a hang-up signal, the terminal gone) saves no record
// and writes no bulletin.
TEST(LocalPrompt, AnEndBeforeTheAnswerSavesNothingUnderTheName) {
  // The three ways to end at the question share one exit status, so the loop can check the same
  // outcome for each. The inactivity flag and warning are checked for the unanswered case.
  enum class End { kUnanswered, kSignal, kTerminalGone };
  for (End end : {End::kUnanswered, End::kSignal, End::kTerminalGone}) {
    TestDoor t;
    WriteUsers(t, {Player("JANE DOE", kToday, 5)});
    const std::string before = t.dir.Read(kUserFileName);
    t.console.lines.push_back("NEW ONE");
    if (end == End::kSignal) t.events.hangUpSignalAt = 3;
    if (end == End::kTerminalGone) {
      // Set from inside a wait, so the name has already been read when the terminal goes away.
      t.events.onWait = [&t] { t.console.hungUp = true; };
    }
    EXPECT_EQ(t.Run([&] { PromptLocalName(t.door); }), kExitGoodbye);
    if (end == End::kUnanswered) {
      EXPECT_TRUE(t.door.visit.ends.endedForInactivity);
      EXPECT_NE(t.console.out.find("INACTIVITY WARNING"), std::string::npos);
    }
    // The visit must end without putting a further question to someone who is no longer there.
    EXPECT_EQ(t.console.out.find("Would you like"), std::string::npos);
    EXPECT_EQ(t.dir.Read(kUserFileName), before) << static_cast<int>(end);
    EXPECT_FALSE(t.dir.Has(t.door.config.ansiBulletinPath));
    EXPECT_FALSE(t.dir.Has(t.door.config.plainBulletinPath));
  }
}

// Once confirmed, the name is the player's, whatever ends the visit.
TEST(LocalPrompt, AConfirmedNameIsSavedWhenTheVisitEndsAtOnce) {
  TestDoor t;
  t.console.lines.push_back("NEW ONE");
  t.console.Key("Y");
  // The same signal setting as in the unconfirmed case above; the difference is the Y already
  // queued, after which the end of the visit saves the record.
  t.events.hangUpSignalAt = 3;
  EXPECT_EQ(t.Run([&] {
    PromptLocalName(t.door);
    EndVisitWith(EndCause::kCallerGone);
  }),
            kExitGoodbye);
  std::vector<UserRecord> users = ReadUsers(t);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_TRUE(NameMatches(users[0], "NEW ONE"));
}

// --- Daily plays -----------------------------------------------------------

struct PlaysCase {
  // One stored record against one limit. playsPerDay is text, as it is in the configuration, and
  // playsAfter has no meaning when outOfPlays is true.
  const char* what;
  const char* lastPlayed;
  int16_t playsToday;
  const char* playsPerDay;
  bool outOfPlays;
  int16_t playsAfter;  // when let through
};

// A player is out when lastPlayed equals today's text and playsToday has reached the limit.
// Another date resets the count to 0 and lets the player through, even at 0 a day, and "6-15-2026"
// counts as another date because its text differs. "none" acts as a limit of 0, and -32768 counts
// as 0.
TEST(DailyPlays, StartUpTestIsAtOrAboveTheLimitOnTheSameDay) {
  const std::vector<PlaysCase> cases = {
      {"same day, below", kToday, 2, "3", false, 2},
      {"same day, at the limit", kToday, 3, "3", true, 0},
      {"same day, above", kToday, 4, "3", true, 0},
      {"limit reached yesterday", kYesterday, 3, "3", false, 0},
      {"new player, 3 a day", kToday, 0, "3", false, 0},
      {"0 a day, new player", kToday, 0, "0", true, 0},
      {"0 a day, played today", kToday, 1, "0", true, 0},
      {"0 a day, last day earlier", kYesterday, 2, "0", false, 0},
      {"not a number", kToday, 0, "none", true, 0},
      {"blanks around the number", kToday, 4, " 5 ", false, 4},
      {"a date in another form", "6-15-2026", 9, "3", false, 0},
      // A damaged record's negative count is no credit of extra deals.
      {"a negative count counts as none", kToday, -32768, "3", false, 0},
      {"a negative count, 1 a day", kToday, -1, "1", false, 0},
  };
  for (const PlaysCase& c : cases) {
    TestDoor t;
    t.OpenLocal();
    SetPlaysPerDay(t.door.config, c.playsPerDay);
    t.door.player = Player("JOHN SMITH", c.lastPlayed, 30, 12, c.playsToday, 1);
    t.door.playerAtCheckIn = t.door.player;
    // Being out of plays ends in a save, which needs the record in place. The other cases start
    // without a file, so its absence afterwards shows that the check itself writes nothing.
    if (c.outOfPlays) WriteUsers(t, {t.door.player});  // as checked in
    t.console.Key(" ");                                // the out-of-plays key
    t.console.Key("N");                                // no high scores
    // CheckDailyPlays only answers yes or no and updates the record; ShowOutOfPlays ends the visit
    // and does not return, hence the two different statuses.
    int status = t.Run([&] {
      if (!CheckDailyPlays(*t.door.io.clock, t.door.config, t.door.visit.tally,
                           t.door.player))
        ShowOutOfPlays(t.door);
    });
    // The sentence repeats the configured text rather than the parsed number, so the limit "none"
    // appears as "today(none)!".
    bool shown = t.console.out.find("You are out of plays for today(" +
                                    std::string(c.playsPerDay) + ")!") !=
                 std::string::npos;
    EXPECT_EQ(shown, c.outOfPlays) << c.what;
    if (c.outOfPlays) {
      EXPECT_EQ(status, kExitGoodbye) << c.what;
      std::vector<UserRecord> saved = ReadUsers(t);
      ASSERT_EQ(saved.size(), 1u) << c.what;
      // The refused visit saves the counts unchanged: being turned away is not a play.
      EXPECT_EQ(saved[0].playsToday, c.playsToday) << c.what;
      EXPECT_EQ(saved[0].gamesPlayed, 12) << c.what;
    } else {
      EXPECT_EQ(status, -1) << c.what;
      EXPECT_EQ(t.door.player.lastPlayed, kToday) << c.what;
      EXPECT_EQ(t.door.player.playsToday, c.playsAfter) << c.what;
      EXPECT_FALSE(t.dir.Has(kUserFileName)) << c.what;
    }
  }
}

// After a game the test is for equality, not for at or above as at start-up. With a limit of 3, a
// count of 4 still gets the question, while start-up would turn the same record away.
TEST(DailyPlays, PlayAgainStopsOnlyWhenThePlaysEqualTheLimit) {
  struct Case {
    int16_t playsToday;
    bool outOfPlays;
  };
  for (Case c : {Case{3, true}, Case{2, false}, Case{4, false}}) {
    TestDoor t;
    t.OpenLocal();
    SetPlaysPerDay(t.door.config, "3");
    t.door.player = Player("JOHN SMITH", kToday, 0, 3, c.playsToday);
    t.door.playerAtCheckIn = t.door.player;
    // The first N serves both paths, and both end with the same status, so the console text is
    // what tells them apart.
    t.console.Key("N");  // no other game / the out-of-plays key
    t.console.Key("N");  // no high scores
    EXPECT_EQ(t.Run([&] { AskPlayAgain(t.door); }), kExitGoodbye);
    bool shown = t.console.out.find("You are out of plays for today(3)!") !=
                 std::string::npos;
    bool asked = t.console.out.find("Play another game") != std::string::npos;
    EXPECT_EQ(shown, c.outOfPlays) << c.playsToday;
    EXPECT_EQ(asked, !c.outOfPlays) << c.playsToday;
  }
}

TEST(DailyPlays, OutOfPlaysScreenOnBothSidesThenTheSave) {
  TestDoor t;
  t.OpenRemote();
  SetPlaysPerDay(t.door.config, "5");
  t.door.player = Player("JOHN SMITH", kToday, 77, 20, 5, 2);
  t.door.playerAtCheckIn = t.door.player;
  WriteUsers(t, {t.door.player});  // as checked in
  t.line.Send("x", 1);             // any key
  t.line.Send("N", 2);             // no high scores
  EXPECT_EQ(t.Run([&] { ShowOutOfPlays(t.door); }), kExitGoodbye);

  const std::string sentence =
      "\x1b[10;14H\x1b[0;1;35mYou are out of plays for today(5)!  Call back "
      "tomorrow!";
  const std::string press =
      "\x1b[12;25H\x1b[37mPress \x1b[32m<ANY KEY> \x1b[37mto continue...";
  std::string caller = t.TakeCallerBytes();
  // The caller's screen is cleared by an escape sequence in the byte stream. The console has its
  // own clear call, counted below, so the sequence is missing from its expected text.
  std::string expected = "\x1b[2J" + sentence + press;
  // Only the start is compared, because the high scores question and the end of the visit add more
  // output.
  EXPECT_EQ(caller.substr(0, expected.size()), expected);
  // The extra 2 is for the line end that the console alone gets after the prompt.
  EXPECT_EQ(t.console.out.substr(0, sentence.size() + press.size() + 2),
            sentence + press + "\r\n");
  EXPECT_GE(t.console.clears, 1);

  std::vector<UserRecord> saved = ReadUsers(t);
  ASSERT_EQ(saved.size(), 1u);
  // The whole record must come back as it was checked in, so showing this screen costs no play and
  // changes no score.
  EXPECT_EQ(EncodeRecord(saved[0]),
            EncodeRecord(Player("JOHN SMITH", kToday, 77, 20, 5, 2)));
}

}  // namespace
}  // namespace quentar::test
