/*
 * Checks how the end of a visit puts the caller's record back into the user file that several
 * nodes share: which slot it takes, which counts it gets, and what remains when a lock or the disk
 * fails. A test seeds the file, sets the door's player, ends the visit and compares the file's
 * 75-byte records byte for byte. What the visit itself earned is the difference between the player
 * and its copy from check-in, so a test that sets the player alone has all its counts taken as
 * new. The ending also asks the high-score question, so its answer or a hang-up must be arranged
 * before the save runs.
 */
#include "records/save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "records/checkin.h"
#include "records/user_record.h"
#include "session/errors.h"
#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"

namespace quentar::test {
namespace {

// Saved records come out with this date even when the player or the stored record carried an older
// one, so it has to be the day the test door takes as today.
const char* const kToday = "06-15-2026";
const char* const kYesterday = "06-14-2026";

// A local visit whose caller says no to the high scores.
void LocalCallerSaysNo(TestDoor& t) {
  t.OpenLocal();
  t.console.Key("N");
}

// Gives the exit status the visit ended with. Run gives -1 when its body returns without ending
// the visit, which is what the tests expect of a plain check-in.
int Save(TestDoor& t) {
  return t.Run([&] { EndVisitWith(EndCause::kDeclined); });
}

// Records count from 1, so record 2 starts at byte 75. The 75 must agree with kRecordSize, which
// the torn-record test uses to step through the file. A file that stops inside record k gives a
// shorter string, and one that stops before it makes substr throw.
std::string RecordAt(const std::string& file, size_t k) {
  return file.substr((k - 1) * 75, 75);
}

// A save that returns has its record on the disk: the write is synced
// before the file (and its lock) is let go.
TEST(Save, TheRecordIsSyncedBeforeTheLockIsReleased) {
  // With false there is no user file yet, so the same order is required when the save has to
  // create it.
  for (bool returning : {true, false}) {
    TestDoor t;
    if (returning) WriteUsers(t, {Player("JOHN SMITH", kToday, 7, 1, 1, 0)});
    WatchedFiles watched(t.files);
    t.door.io.files = &watched;
    t.door.visit.ends.endedForInactivity = true;  // no high-score question
    t.door.player = Player("JOHN SMITH", kToday, 9, 2, 2, 0);
    SavePlayer(FileWorkOf(t.door), t.door.session.callerName,
               t.door.visit.tally, t.door.player, t.door.playerAtCheckIn);
    // The whole list is compared, so a record written in two pieces, a second sync or a sync after
    // the close would fail here as well.
    EXPECT_EQ(watched.recordOps,
              (std::vector<std::string>{"write", "sync", "close"}))
        << returning;
  }
}

// The stored "John Smith" must be found for the caller "JOHN SMITH  ", so neither case nor
// trailing blanks count in the match, and the stored spelling stays. The byte 'x' does not mark
// the record as purged and is written back as it was.
TEST(Save, AReturningPlayerKeepsPositionStoredNameAndPurgedByte) {
  TestDoor t;
  LocalCallerSaysNo(t);
  const UserRecord stored =
      Player("John Smith", "05-01-2026", 10, 4, 1, 0, 'x');
  WriteUsers(t, {Player("ANN", kToday, 3), stored, Player("BEN", kToday, 4)});
  const std::string before = t.dir.Read(kUserFileName);
  t.door.session.callerName = "JOHN SMITH  ";
  // Passing the record through its encoding gives the player the fields a read from the file would
  // give. The check-in copy is taken before the counts change, so the visit is worth 25 - 10 = 15
  // points, one game and one win.
  t.door.player = DecodeRecord(EncodeRecord(stored));
  t.door.playerAtCheckIn = t.door.player;
  t.door.player.totalScore = 25;
  t.door.player.gamesPlayed = 5;
  t.door.player.playsToday = 2;
  t.door.player.gamesWon = 1;

  ASSERT_EQ(Save(t), kExitGoodbye);
  const std::string after = t.dir.Read(kUserFileName);
  // Three records of 75 bytes: the returning player was rewritten in place and nothing was
  // appended.
  ASSERT_EQ(after.size(), 225u);
  EXPECT_EQ(RecordAt(after, 1), RecordAt(before, 1));
  EXPECT_EQ(RecordAt(after, 3), RecordAt(before, 3));
  EXPECT_EQ(RecordAt(after, 2),
            EncodeRecord(Player("John Smith", kToday, 25, 5, 2, 1, 'x')));
}

// Records 2 and 4 are both purged with 'Y'; the lower one is taken and record 4 stays purged.
TEST(Save, ANewPlayerTakesTheLowestPurgedSlotWholly) {
  TestDoor t;
  LocalCallerSaysNo(t);
  WriteUsers(t, {Player("ANN", kToday, 3),
                 Player(std::string(50, 'Z'), "01-01-1999", 999, 99, 9, 9, 'Y'),
                 Player("BEN", kToday, 4),
                 Player("OLD", "01-01-1999", 5, 5, 5, 5, 'Y')});
  const std::string before = t.dir.Read(kUserFileName);
  t.door.session.callerName = "Jane Doe  ";
  // The player is dated yesterday on purpose: the record must still be written with today's date.
  t.door.player = Player("Jane Doe", kYesterday, 12, 3, 3, 1);

  ASSERT_EQ(Save(t), kExitGoodbye);
  const std::string after = t.dir.Read(kUserFileName);
  ASSERT_EQ(after.size(), before.size());
  // No byte of the former owner may remain: the fifty Z's are longer than the new name, so a name
  // written without its padding would show, and the purged byte must turn to 'N' or the new player
  // would count as removed.
  EXPECT_EQ(RecordAt(after, 2),
            EncodeRecord(Player("Jane Doe", kToday, 12, 3, 3, 1, 'N')));
  for (size_t k : {1, 3, 4}) EXPECT_EQ(RecordAt(after, k), RecordAt(before, k));
}

TEST(Save, ANewPlayerIsAppendedAfterTheLastWholeRecord) {
  struct Case {
    const char* what;
    std::string file;  // nullptr-like: "missing" means no file
    bool missing;
    // The number the new record gets, which is also the count of whole records afterwards. For the
    // partial record, 150 + 30 = 180 bytes hold two whole records, so the new one starts at byte
    // 150, covers the 30 stray bytes and ends the file at 225.
    size_t recordNumber;
  };
  const std::string two =
      UserFileBytes({Player("ANN", kToday, 3), Player("BEN", kToday, 4)});
  const std::vector<Case> cases = {
      {"two records", two, false, 3},
      {"a partial record after them", two + std::string(30, '\xFF'), false, 3},
      {"an empty file", "", false, 1},
      {"no file", "", true, 1},
  };
  for (const Case& c : cases) {
    TestDoor t;
    LocalCallerSaysNo(t);
    if (!c.missing) t.dir.Write(kUserFileName, c.file);
    t.door.player = Player("JOHN SMITH", kToday, 7, 1, 1, 0);
    ASSERT_EQ(Save(t), kExitGoodbye) << c.what;
    const std::string after = t.dir.Read(kUserFileName);
    ASSERT_EQ(after.size(), c.recordNumber * 75) << c.what;
    EXPECT_EQ(after.substr(0, (c.recordNumber - 1) * 75),
              c.file.substr(0, (c.recordNumber - 1) * 75))
        << c.what;
    EXPECT_EQ(RecordAt(after, c.recordNumber),
              EncodeRecord(Player("JOHN SMITH", kToday, 7, 1, 1, 0)))
        << c.what;
  }
}

TEST(Save, AUserFileDeletedDuringTheVisitGetsTheRecordAsRecordOne) {
  TestDoor t;
  LocalCallerSaysNo(t);
  WriteUsers(
      t, {Player("ANN", kToday), Player("john smith", kToday, 50, 9, 1, 2)});
  ASSERT_EQ(t.Run([&] {
    CheckInPlayer(FileWorkOf(t.door), t.door.config, t.door.session.callerName,
                  t.door.player, t.door.playerAtCheckIn);
  }),
            -1);
  // Only these additions may survive the deletion. The check-in read 50 points, 9 games, 1 play
  // and 2 wins, so the save takes 60 - 50 = 10 points, 1 game, 1 play and no wins.
  t.door.player.totalScore += 10;
  t.door.player.gamesPlayed += 1;
  t.door.player.playsToday += 1;
  ASSERT_EQ(unlink(t.dir.File(kUserFileName).c_str()), 0);

  // Everyone was taken away: the caller comes back with this visit's games.
  ASSERT_EQ(Save(t), kExitGoodbye);
  // The name is the caller's "JOHN SMITH", not the "john smith" of the lost record: with no stored
  // record left, there is no spelling to keep.
  EXPECT_EQ(t.dir.Read(kUserFileName),
            EncodeRecord(Player("JOHN SMITH", kToday, 10, 1, 1, 0)));
}

TEST(Save, ASecondEntryRewritesTheRecordInsteadOfAddingOne) {
  // The carrier drops at the high-score question: the save runs again.
  const std::string sixty =
      "A CALLER WHOSE NAME RUNS ON WELL PAST THE FIFTY BYTES OF A RECORD";
  ASSERT_GT(sixty.size(), 50u);
  // The record holds just 50 bytes of the long name. A lookup that compared the full name with the
  // stored field would miss the record the first save made, and the second would append another.
  for (const std::string& name : {std::string("JOHN SMITH"), sixty}) {
    TestDoor t;
    t.OpenRemote();
    // The line drops a little later rather than at once, so that the question still reaches the
    // caller before the carrier is lost.
    t.line.hangUpAt = t.clock.mono + 2;
    WriteUsers(t, {Player("ANN", kToday, 3)});
    t.door.session.callerName = name;
    ASSERT_EQ(t.Run([&] {
      CheckInPlayer(FileWorkOf(t.door), t.door.config,
                    t.door.session.callerName, t.door.player,
                    t.door.playerAtCheckIn);
    }),
              -1);
    t.door.player.totalScore = 9;
    t.door.player.gamesPlayed = 2;
    t.door.player.playsToday = 2;
    t.door.player.gamesWon = 1;

    ASSERT_EQ(Save(t), kExitGoodbye) << name;
    std::vector<UserRecord> users = ReadUsers(t);
    ASSERT_EQ(users.size(), 2u) << name;
    // The counts must not double either. The first save moves the check-in copy up to what it
    // wrote, so the second finds 9 - 9 = 0 points to add.
    EXPECT_EQ(EncodeRecord(users[1]),
              EncodeRecord(Player(name.substr(0, 50), kToday, 9, 2, 2, 1)))
        << name;
    std::string caller = t.TakeCallerBytes();
    size_t offer = caller.find("Would you like to see the High Scores");
    EXPECT_NE(offer, std::string::npos) << name;
    // The second entry goes through the save again but must not ask the question again.
    EXPECT_EQ(caller.find("Would you like", offer + 1), std::string::npos);
  }
}

// One row of the merge: each count written is the stored one plus what the visit added since
// check-in, with negative stored counts taken as zero. The plays of the day follow the same sum,
// but a count that belongs to an earlier day is taken as zero too.
struct MergeCase {
  const char* what;
  UserRecord atCheckIn;  // the record as this visit checked it in
  UserRecord stored;     // the record as the file holds it at the save
  UserRecord visit;      // the current record at the save
  // Dated today in each row, whatever the dates of the other three. The door's check-in copy must
  // equal it after the save.
  UserRecord written;
  // False: the visit ended before its daily plays were checked (a hang-up
  // at the title screen).
  bool dailyPlaysChecked = true;
};

// In the row where another node played the same day, the score is 104 + (103 - 100) = 107, the
// games 11 + (12 - 10) = 13 and the plays 3 + (4 - 2) = 5. Where both started a new day, the 3
// plays at check-in were yesterday's, so the plays are 2 + (1 - 0) = 3. A purged record is no base
// to add to, so only the visit's own games are written.
TEST(Save, AddsWhatOtherNodesSavedForThePlayerSinceCheckIn) {
  const std::vector<MergeCase> cases = {
      {"nobody else played", Player("JOHN SMITH", kToday, 100, 10, 2, 1),
       Player("JOHN SMITH", kToday, 100, 10, 2, 1),
       Player("JOHN SMITH", kToday, 103, 12, 4, 2),
       Player("JOHN SMITH", kToday, 103, 12, 4, 2)},
      {"another node played the same day",
       Player("JOHN SMITH", kToday, 100, 10, 2, 1),
       Player("JOHN SMITH", kToday, 104, 11, 3, 1),
       Player("JOHN SMITH", kToday, 103, 12, 4, 2),
       Player("JOHN SMITH", kToday, 107, 13, 5, 2)},
      {"both started a new day",
       Player("JOHN SMITH", kYesterday, 100, 10, 3, 1),
       Player("JOHN SMITH", kToday, 102, 12, 2, 1),
       Player("JOHN SMITH", kToday, 101, 11, 1, 1),
       Player("JOHN SMITH", kToday, 103, 13, 3, 1)},
      {"a new player another node saved first",
       Player("JOHN SMITH", kToday, 0, 0, 0, 0),
       Player("JOHN SMITH", kToday, 5, 1, 1, 0),
       Player("JOHN SMITH", kToday, 8, 2, 2, 1),
       Player("JOHN SMITH", kToday, 13, 3, 3, 1)},
      {"removed meanwhile: a new record with this visit's games only",
       Player("JOHN SMITH", kToday, 100, 10, 2, 1),
       Player("JOHN SMITH", kToday, 100, 10, 2, 1, 'Y'),
       Player("JOHN SMITH", kToday, 103, 12, 4, 2),
       Player("JOHN SMITH", kToday, 3, 2, 2, 1)},
      {"a new season meanwhile, the record dated today",
       Player("JOHN SMITH", kToday, 100, 10, 2, 1),
       Player("JOHN SMITH", kToday, 0, 0, 0, 0),
       Player("JOHN SMITH", kToday, 103, 12, 4, 2),
       Player("JOHN SMITH", kToday, 3, 2, 2, 1)},
      // The day's count of yesterday is not taken off today's (which left
      // plays at -2 here).
      {"a new season meanwhile, the record dated yesterday",
       Player("JOHN SMITH", kYesterday, 100, 10, 3, 1),
       Player("JOHN SMITH", kYesterday, 0, 0, 0, 0),
       Player("JOHN SMITH", kToday, 101, 11, 1, 1),
       Player("JOHN SMITH", kToday, 1, 1, 1, 0)},
      {"a damaged record's negative counts count as none",
       Player("JOHN SMITH", kToday, 100, 10, 2, 1),
       Player("JOHN SMITH", kToday, -7, -1, -3, -2),
       Player("JOHN SMITH", kToday, 101, 11, 3, 1),
       Player("JOHN SMITH", kToday, 1, 1, 1, 0)},
      // A negative day's count read at check-in counts as none there too:
      // five deals are five plays, never ten (nor 32,767).
      {"a damaged day's count at check-in",
       Player("JOHN SMITH", kToday, 100, 10, -5, 1),
       Player("JOHN SMITH", kToday, 100, 10, -5, 1),
       Player("JOHN SMITH", kToday, 100, 15, 5, 1),
       Player("JOHN SMITH", kToday, 100, 15, 5, 1)},
      {"the lowest day's count at check-in",
       Player("JOHN SMITH", kToday, 100, 10, -32768, 1),
       Player("JOHN SMITH", kToday, 100, 10, -32768, 1),
       Player("JOHN SMITH", kToday, 100, 15, 5, 1),
       Player("JOHN SMITH", kToday, 100, 15, 5, 1)},
      // A caller who used up yesterday's plays and hangs up on today's title
      // screen, before the day was counted, keeps today's plays.
      {"hung up before the day was counted",
       Player("JOHN SMITH", kYesterday, 100, 10, 5, 1),
       Player("JOHN SMITH", kYesterday, 100, 10, 5, 1),
       Player("JOHN SMITH", kYesterday, 100, 10, 5, 1),
       Player("JOHN SMITH", kToday, 100, 10, 0, 1), false},
      {"hung up before the day was counted; another node played today",
       Player("JOHN SMITH", kYesterday, 100, 10, 5, 1),
       Player("JOHN SMITH", kToday, 102, 11, 1, 1),
       Player("JOHN SMITH", kYesterday, 100, 10, 5, 1),
       Player("JOHN SMITH", kToday, 102, 11, 1, 1), false},
  };
  for (const MergeCase& c : cases) {
    TestDoor t;
    LocalCallerSaysNo(t);
    // When false, the plays the visit carries are still yesterday's and add nothing: a stored
    // count from yesterday becomes 0, and one another node saved today stays at 1.
    t.door.visit.tally.dailyPlaysChecked = c.dailyPlaysChecked;
    WriteUsers(t, {Player("ANN", kToday), c.stored});
    // Set by hand instead of through CheckInPlayer, because the file already holds what other
    // nodes saved after this visit's check-in.
    t.door.playerAtCheckIn = c.atCheckIn;
    t.door.player = c.visit;
    ASSERT_EQ(Save(t), kExitGoodbye) << c.what;
    std::vector<UserRecord> users = ReadUsers(t);
    ASSERT_EQ(users.size(), 2u) << c.what;
    EXPECT_EQ(EncodeRecord(users[1]), EncodeRecord(c.written)) << c.what;
    // A later save in the same visit starts from what was written.
    EXPECT_EQ(t.door.player.totalScore, c.written.totalScore) << c.what;
    // If the player moved on to 107 while this copy stayed at 100, another save would add the
    // visit again and write 107 + (107 - 100) = 114.
    EXPECT_EQ(EncodeRecord(t.door.playerAtCheckIn), EncodeRecord(c.written))
        << c.what;
  }
}

TEST(Save, TwoNodesSavingNewPlayersAtOnceTakeDifferentSlots) {
  // The other node is in the middle of its save: it has counted the records
  // and will append its player as record 2. It writes and lets go only when
  // this node has been kept waiting by its lock.
  TestDoor t;
  LocalCallerSaysNo(t);
  WriteUsers(t, {Player("ANN", kToday, 3)});
  OtherNode other(t.dir.path());
  ASSERT_TRUE(other.Hold(LockMode::kExclusive));
  const std::string theirs =
      EncodeRecord(Player("OTHER NODE", kToday, 4, 1, 1));
  // Called from the open hook and once more after the save; the check of held makes the later call
  // do nothing, so record 2 is written once.
  auto finishOther = [&] {
    if (!other.held) return;
    ASSERT_EQ(other.held->Write(75, theirs).code(), 0);
    other.Release();
  };
  WatchedFiles watched(t.files);
  // The refused open is the sign that this door really ran into the lock. Had the other node
  // finished earlier, the test would pass without any waiting.
  watched.onOpen = [&](LockMode, ErrorCode c) {
    if (c == kErrPermission) finishOther();
  };
  t.door.io.files = &watched;
  t.door.player = Player("JOHN SMITH", kToday, 7, 1, 1, 0);

  ASSERT_EQ(Save(t), kExitGoodbye);
  finishOther();  // a door that did not wait has already written record 2
  std::vector<UserRecord> users = ReadUsers(t);
  // A door that chose its slot before it had the lock would also take record 2 and overwrite the
  // other node's player, leaving two records.
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[1].name, Field("OTHER NODE"));
  EXPECT_EQ(users[2].name, Field("JOHN SMITH"));
  // One exclusive open did the whole save (the bulletins' pass reads).
  EXPECT_EQ(watched.opens[0], LockMode::kExclusive);
  // The refused try counts as the first open, so this is the retry that got the lock.
  EXPECT_EQ(watched.opens[1], LockMode::kExclusive);
  EXPECT_EQ(watched.opens[2], LockMode::kShared);
}

TEST(Save, SharingConflictsAreRetriedAndOtherErrorsEndWithTheLog) {
  struct Case {
    ErrorCode code;
    // True means the open is tried again until the fault passes and the visit ends as usual; false
    // means the visit ends with kExitError.
    bool retried;
  };
  for (Case c : {Case{70, true}, Case{55, true}, Case{75, true},
                 Case{52, false}, Case{61, false}}) {
    TestDoor t;
    LocalCallerSaysNo(t);
    t.files.Fail(kUserFileName, c.code, 3);
    t.door.player = Player("JOHN SMITH", kToday, 7, 1, 1, 0);
    int status = Save(t);
    if (c.retried) {
      EXPECT_EQ(status, kExitGoodbye) << c.code;
      // There was no user file to begin with, so one record shows that the failed tries left
      // nothing behind.
      EXPECT_EQ(ReadUsers(t).size(), 1u) << c.code;
      continue;
    }
    EXPECT_EQ(status, kExitError) << c.code;
    // The full log is compared, line ends included. Its last line names the operation and the file
    // that failed, after the advice meant for the sysop.
    EXPECT_EQ(
        t.dir.Read(kErrorLogName),
        "UNEXPECTED ERROR: # " + std::to_string(c.code) +
            " \r\n"
            "Error occured while reading and writing your user file!\r\n"
            "More than likely this file has become corrupt.\r\n"
            "Just delete QUENTAR.USR file to fix it.  This will delete\r\n"
            "all of your users from the game though.\r\n"
            "opening QUENTAR.USR: injected error " +
            std::to_string(c.code) + "\r\n");
    EXPECT_FALSE(t.dir.Has("HIGHANSI.TXT")) << c.code;
    EXPECT_FALSE(t.dir.Has("HIGHPLAIN.TXT")) << c.code;
    EXPECT_EQ(t.console.out.find("Thank you for playing"), std::string::npos);
  }
}

// A disk that fills up or fails in the middle of the record: the user file
// keeps whole records, each as it was before the save or as the save would
// have written it, and the visit ends with the code in the log, without
// bulletins or goodbye.
TEST(Save, AWriteCutShortLeavesNoTornRecord) {
  struct Case {
    const char* what;
    std::vector<UserRecord> stored;
  };
  const std::vector<Case> cases = {
      {"a returning player rewritten in place",
       {Player("ANN", kToday, 3), Player("JOHN SMITH", kYesterday, 7, 1, 1, 0),
        Player("BEN", kToday, 4)}},
      {"a new player in a purged slot",
       {Player("ANN", kToday, 3),
        Player(std::string(50, 'Z'), "01-01-1999", 999, 99, 9, 9, 'Y'),
        Player("BEN", kToday, 4)}},
      {"a new player appended", {Player("ANN", kToday, 3)}},
  };
  // Both the undisturbed door and the failing one are set up here, so the file the first leaves is
  // an exact model of a finished save for the second.
  auto visit = [](TestDoor& t, const Case& c) {
    LocalCallerSaysNo(t);
    WriteUsers(t, c.stored);
    t.door.player = Player("JOHN SMITH", kToday, 9000, 20, 3, 5);
  };
  for (const Case& c : cases) {
    TestDoor whole;
    visit(whole, c);
    ASSERT_EQ(Save(whole), kExitGoodbye) << c.what;
    const std::string before = UserFileBytes(c.stored);
    const std::string after = whole.dir.Read(kUserFileName);
    for (ErrorCode code : {kErrDiskFull, kErrDeviceIo}) {
      // Each possible cut is tried, from no byte written to all but the last one, since a tear may
      // show only at certain fields.
      for (size_t cut = 0; cut < kRecordSize; ++cut) {
        SCOPED_TRACE(std::string(c.what) + ", code " + std::to_string(code) +
                     " after " + std::to_string(cut) + " bytes");
        TestDoor t;
        visit(t, c);
        // Set after the user file is seeded, so the failure strikes the save and not the
        // preparation.
        t.files.FailAfterBytes(kUserFileName, cut, code);
        ASSERT_EQ(Save(t), kExitError);
        EXPECT_EQ(
            t.dir.Read(kErrorLogName)
                .rfind("UNEXPECTED ERROR: # " + std::to_string(code) + " \r\n",
                       0),
            0u);
        EXPECT_FALSE(t.dir.Has("HIGHANSI.TXT"));
        EXPECT_EQ(t.console.out.find("Thank you for playing"),
                  std::string::npos);
        const std::string file = t.dir.Read(kUserFileName);
        // A new player's half-written record must not lengthen the file: with one record stored,
        // 75 or 150 bytes are accepted, and 105 would be a torn append.
        ASSERT_TRUE(file.size() == before.size() || file.size() == after.size())
            << file.size();
        for (size_t k = 1; k * kRecordSize <= file.size(); ++k) {
          const std::string record = RecordAt(file, k);
          // The size check keeps an appended record from being compared with a place the old file
          // never had; there only the finished record will do. A mix, such as the new score beside
          // the old date, matches neither side and fails.
          EXPECT_TRUE((k * kRecordSize <= before.size() &&
                       record == RecordAt(before, k)) ||
                      record == RecordAt(after, k))
              << "record " << k << ": " << record;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quentar::test
