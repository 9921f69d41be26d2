/*
 * Runs the player commands --players, --remove and --new-season in-process and checks their exit
 * status, their two output texts and the exact bytes they leave in the user file. The fixture owns
 * one fake door over a temporary directory; a test writes the user file, calls Run and then reads
 * the files back. Fakes put in lock refusals, file errors and hang-up signals at chosen moments,
 * on a clock that takes no real time. The last test leaves most of the fakes behind: it forks a
 * process that plays visits on the real files while the parent runs commands against it.
 */
#include "admin/players.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "records/bulletins.h"
#include "records/checkin.h"
#include "records/user_record.h"
#include "session/visit_clock.h"
#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"
#include "text/trim.h"
#include "visit/end.h"

namespace quentar::test {
namespace {

const char* const kToday = "06-15-2026";  // the fake clock's
const char* const kAnsi = "HIGHANSI.TXT";
const char* const kPlain = "HIGHPLAIN.TXT";
// Only the start of the message: the detail from the file system follows it, so tests look for
// this text at position 0 instead of comparing the whole output.
const char* const kLocked =
    "QUENTAR.USR is locked by another program; try again.\n";

// Twelve configuration lines, ended CR LF as boards write them.
std::string ConfigText(const std::string& ansi = kAnsi,
                       const std::string& plain = kPlain, int lines = 12) {
  const std::vector<std::string> all = {"THE BOARD", "x", "DOOR.SYS", ansi,
                                        plain,       "5", "1",        "0",
                                        "Y",         "Y", "0",        "30"};
  std::string text;
  // Stops after the first `lines` entries, so 11 leaves out the final "30". The count must not
  // exceed 12, as the list is indexed without a check.
  for (int i = 0; i < lines; ++i) text += all[static_cast<size_t>(i)] + "\r\n";
  return text;
}

// What one command gave back. The status starts at -1, a value that no test expects, so a result
// that was never filled in cannot pass.
struct Result {
  int status = -1;
  std::string out, err;
};

// A door's directory with its configuration, and the commands run on it
// in-process through the fakes (the fake clock makes the retries instant).
class PlayersTest : public ::testing::Test {
 protected:
  // Writes the configuration only. Each test writes its own user file, and the test for a missing
  // one relies on there being none here.
  void SetUp() override { t.dir.Write("quentar.cfg", ConfigText()); }

  Result Run(std::vector<std::string> args, bool interactive = false,
             const std::string& input = "") {
    // The program name goes in before any pointer is taken: argv points into these strings, and a
    // later insertion could move them and leave the pointers dangling.
    args.insert(args.begin(), "quentar");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    CommandOutput output;
    // On a terminal the question is answered with the input's first line,
    // as it would be typed.
    std::string answered;
    // A set `ask` is what makes the run interactive. Without it `input` is never looked at, so a
    // test can pass an answer and show that it has no effect.
    if (interactive) {
      output.ask = [&](CommandOutput& o, const std::string& question,
                       std::string& answer) {
        // Moves what was printed before the question into `answered`, then adds the question, so
        // that the joined text keeps the order a person at the terminal would have seen.
        answered += o.out + question;
        o.out.clear();
        std::istringstream in(input);
        // Reports whether a line could be read at all. A last line without a newline still counts,
        // so "yy" is delivered as an answer.
        return static_cast<bool>(std::getline(in, answer));
      };
    }
    Result r;
    r.status = RunPlayerCommand(static_cast<int>(argv.size()), argv.data(),
                                t.door.io, output);
    // Text from before and including the question comes first, then what was printed after the
    // answer. Without a question `answered` is empty and this is the plain output.
    r.out = answered + output.out;
    r.err = output.err;
    return r;
  }

  // The plain bulletin the end of a visit would write for these records.
  static std::string PlainFor(const std::vector<UserRecord>& records) {
    TopTen table;
    // Records are ranked in file order, as ties depend on it, and purged ones are handed over too:
    // callers pass whatever ReadUsers returned, without filtering.
    for (const UserRecord& r : records) RankRecord(table, r);
    return PlainBulletin(table, kToday);
  }

  TestDoor t;
};

// ---------------------------------------------------------------- the table

const std::vector<UserRecord> kFive = {
    Player("ANN", "06-14-2026", 50, 5, 1, 1),
    Player("BOB", kToday, 120, 12, 3, 4),
    Player("CY", "05-01-2026", 50, 6, 0, 2),
    Player("DEE", "01-01-2026", 200, 9, 0, 3, 'Y'),
    Player("ED", kToday, 0, 0, 0, 0),
};

// ANN and CY both have 50 points; CY stands later in the file and so ranks second, ANN third. DEE
// has the highest score, 200, but is purged and must be missing from both the rows and the count.
// The numbers given to Player after the score are played, today and won: BOB's 12, 3, 4 show as
// Played 12, Won 4, Today 3.
TEST_F(PlayersTest, TheTableRanksAsTheBulletinsDoTheLaterOfEqualScoresFirst) {
  WriteUsers(t, kFive);
  Result r = Run({"--players", "quentar.cfg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Rank  Name  Score  Played  Won  Today  Last played\n"
            "   1  BOB     120      12    4      3  06-15-2026\n"
            "   2  CY       50       6    2      0  05-01-2026\n"
            "   3  ANN      50       5    1      1  06-14-2026\n"
            "   4  ED        0       0    0      0  06-15-2026\n"
            "4 players\n");
  // The configuration names this bulletin, so a listing that took the path of the changing
  // commands would leave it behind.
  EXPECT_FALSE(t.dir.Has(kAnsi)) << "a listing writes nothing";
}

TEST_F(PlayersTest, WithAllThePurgedSlotsFollowInFileOrderWithTheirNumbers) {
  std::vector<UserRecord> records = kFive;
  // Putting a purged record in front moves the others down by one, so BOB, second in kFive, must
  // be shown as record 3. This tells slot numbers apart from ranks and from a count of players in
  // use.
  records.insert(records.begin(),
                 Player("ZED", "02-02-2026", 999, 1, 0, 0, 'Y'));
  WriteUsers(t, records);
  Result r = Run({"--players", "quentar.cfg", "--all"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "  Rank  Name  Score  Played  Won  Today  Last played  Record\n"
            "     1  BOB     120      12    4      3  06-15-2026        3\n"
            "     2  CY       50       6    2      0  05-01-2026        4\n"
            "     3  ANN      50       5    1      1  06-14-2026        2\n"
            "     4  ED        0       0    0      0  06-15-2026        6\n"
            "purged  ZED     999       1    0      0  02-02-2026        1\n"
            "purged  DEE     200       9    3      0  01-01-2026        5\n"
            "4 players, 2 purged slots\n");
}

// Every player is listed, and the first ten are the bulletin's ten, in its
// order, however the scores tie.
TEST_F(PlayersTest, EveryPlayerIsListedAndTheFirstTenAreTheBulletinsTen) {
  std::vector<UserRecord> records;
  // Four nines, one seven and six fives make eleven scores of 5 or more, so the cut after ten
  // falls inside a tie. With the later record first, P10, the earliest of the fives, comes
  // eleventh and must not be among the ten.
  const int scores[] = {5, 9, 5, 0, 9, 5, 1, 9, 0, 5, 7, 5, 9, 2, 5};
  for (size_t i = 0; i < std::size(scores); ++i) {
    // Numbering from 10 gives each name exactly three characters, P10 to P24, which the
    // fixed-width cut further down needs.
    records.push_back(Player("P" + std::to_string(i + 10), kToday, scores[i]));
  }
  WriteUsers(t, records);
  TopTen table;
  for (const UserRecord& rec : records) RankRecord(table, rec);

  Result r = Run({"--players", "quentar.cfg"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The rows, between the heads and the count; a name starts at column 7.
  std::vector<std::string> lines;
  std::istringstream text(r.out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // One line of heads and one of totals beside the rows. It must be an ASSERT, because the loop
  // below indexes `lines` and would run past the end of a short listing.
  ASSERT_EQ(lines.size(), std::size(scores) + 2);
  for (size_t i = 0; i < table.size(); ++i) {
    // Row i stands at lines[i + 1], below the heads. The table's name is a padded field, so its
    // trailing blanks are cut before the comparison.
    EXPECT_EQ(lines[i + 1].substr(6, 3), WithoutTrailing(table[i].name))
        << "row " << i + 1;
  }
  EXPECT_EQ(lines.back(), "15 players");
}

TEST_F(PlayersTest, AHostileNameIsShownHarmlesslyInUtf8) {
  // CP437: ESC [2J clears a screen, BEL rings, CR LF adds a line; 0x81 is
  // u with diaeresis and 0x03 the heart, which are shown.
  WriteUsers(t, {Player("\x1b[2J\aEVE\r\n\x81\x03", kToday, 3, 1, 1, 0),
                 Player("Bad\x1b]0;owned\x07", kToday, 1)});
  Result r = Run({"--players", "quentar.cfg"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each control byte becomes one question mark, so CR LF gives two and the name cannot break its
  // row. The two last bytes come out as UTF-8 sequences of two and three bytes.
  EXPECT_NE(r.out.find("?[2J?EVE??\xC3\xBC\xE2\x99\xA5"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Bad?]0;owned?"), std::string::npos) << r.out;
  for (char c : r.out) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would fail the
    // comparison with 32; the cast makes them 128 or more.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 32 || c == '\n') << "control byte " << int{byte};
  }
}

TEST_F(PlayersTest, AnEmptyUserFileHasNoPlayersYet) {
  WriteUsers(t, {});
  for (const char* all : {"", "--all"}) {
    std::vector<std::string> args = {"--players", "quentar.cfg"};
    if (*all != '\0') args.emplace_back(all);
    Result r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "No players yet.\n");
  }
}

// ------------------------------------------------------------------ remove

struct RemoveCase {
  const char* what;
  // The whole user file before the command. Record numbers count from 1 and include purged slots.
  std::vector<UserRecord> records;
  std::string typed;
  std::vector<size_t> removed;  // record numbers
  std::string out;              // the lines before the bulletins'
};

// Matching must be the same as at check-in: letter case and trailing blanks do not count, a typed
// UTF-8 name is compared with the CP437 record, and just the first 50 bytes matter. The output
// shows the name as stored, not as typed. When several records in use match, each is purged and
// reported on its own line.
TEST_F(PlayersTest, RemovePurgesEveryRecordThatAVisitWouldMatch) {
  const std::string fifty(50, 'L');
  const std::vector<RemoveCase> cases = {
      {"another letter case",
       {Player("ANN", kToday, 3), Player("Ada Lovelace", kToday, 40, 4)},
       "ADA LOVELACE",
       {2},
       "Removed player 2: Ada Lovelace\n"},
      {"trailing blanks typed",
       {Player("ADA LOVELACE", kToday, 40, 4), Player("ANN", kToday, 3)},
       "ada lovelace   ",
       {1},
       "Removed player 1: ADA LOVELACE\n"},
      {"only the first 50 bytes count",
       {Player("ANN", kToday, 3), Player(fifty, kToday, 1)},
       fifty + "MORE",
       {2},
       "Removed player 2: " + fifty + "\n"},
      {"a name typed in UTF-8 matches its CP437 record",
       {Player("Zo\x89", kToday, 3), Player("ANN", kToday, 3)},
       "Zo\xC3\xAB",
       {1},
       "Removed player 1: Zo\xC3\xAB\n"},
      {"a purged namesake is left; every record in use goes",
       {Player("ADA", kToday, 1, 0, 0, 0, 'Y'), Player("ADA", kToday, 2),
        Player("ANN", kToday, 3), Player("ada", kToday, 4)},
       "Ada",
       {2, 4},
       "Removed player 2: ADA\nRemoved player 4: ada\n"},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteUsers(t, c.records);
    const std::string before = t.dir.Read(kUserFileName);
    Result r = Run({"--remove", "quentar.cfg", c.typed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out +
                         "Bulletins rewritten: HIGHANSI.TXT and "
                         "HIGHPLAIN.TXT\n");
    // Only the purged bytes of the matching records changed.
    std::string expected = before;
    // The purged byte is the last of the 75 in a record. For record 2 the offset is 1 * 75 + 74 =
    // 149.
    for (size_t k : c.removed) expected[(k - 1) * kRecordSize + 74] = 'Y';
    EXPECT_EQ(t.dir.Read(kUserFileName), expected);
    // The expected bulletin is built from the file as it now stands, so a bulletin made from the
    // records before the removal would differ.
    EXPECT_EQ(t.dir.Read(kPlain), PlainFor(ReadUsers(t)));
  }
}

TEST_F(PlayersTest, TheBulletinsAreRewrittenWithoutTheRemovedPlayer) {
  // The player to be removed has the top score, so leaving the bulletins as they were, or ranking
  // before the purge, would show at once in first place.
  WriteUsers(t, {Player("ANN", kToday, 30), Player("TOP DOG", kToday, 900),
                 Player("BOB", kToday, 20)});
  ASSERT_EQ(Run({"--remove", "quentar.cfg", "top dog"}).status, 0);
  const std::string plain = t.dir.Read(kPlain);
  EXPECT_EQ(plain.find("TOP DOG"), std::string::npos);
  EXPECT_EQ(plain,
            PlainFor({Player("ANN", kToday, 30), Player("BOB", kToday, 20)}));
  TopTen table;
  RankRecord(table, Player("ANN", kToday, 30));
  RankRecord(table, Player("BOB", kToday, 20));
  EXPECT_EQ(t.dir.Read(kAnsi), AnsiBulletin(table, kToday));
}

TEST_F(PlayersTest, ANameThatMatchesNobodyChangesNothing) {
  WriteUsers(
      t, {Player("ADA", kToday, 2), Player("ANN", kToday, 1, 0, 0, 0, 'Y')});
  const std::string before = t.dir.Read(kUserFileName);
  // Four near misses: a longer name, a name whose only record is purged, a leading blank, which
  // counts although trailing ones do not, and an escape sequence that the error message must not
  // repeat raw.
  for (const char* name : {"ADAM", "ANN", " ADA", "\x1b[2J"}) {
    SCOPED_TRACE(name);
    Result r = Run({"--remove", "quentar.cfg", name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No player named \""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Nothing was changed."), std::string::npos);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "shown harmlessly";
    EXPECT_EQ(t.dir.Read(kUserFileName), before);
    EXPECT_FALSE(t.dir.Has(kPlain));
  }
  // Blanks alone get a message of their own, not the one about a name that matches nobody.
  Result blank = Run({"--remove", "quentar.cfg", "   "});
  EXPECT_EQ(blank.status, 1);
  EXPECT_EQ(blank.err, "Give the name of the player to remove.\n");
}

TEST_F(PlayersTest, ARemovedPlayerWhoComesBackStartsAfreshInTheFreedSlot) {
  WriteUsers(t, {Player("ANN", kToday, 3), Player("ADA", kToday, 40, 4, 2)});
  ASSERT_EQ(Run({"--remove", "quentar.cfg", "ada"}).status, 0);
  t.door.session.callerName = "Ada";
  // Check-in after the removal must not find the purged ADA with her 40 points: the player it
  // hands back has zero score and games.
  CheckInPlayer(FileWorkOf(t.door), t.door.config, t.door.session.callerName,
                t.door.player, t.door.playerAtCheckIn);
  EXPECT_EQ(t.door.player.totalScore, 0);
  EXPECT_EQ(t.door.player.gamesPlayed, 0);
  // A score that differs from both 0 and the old 40 shows that the record read back later comes
  // from this visit's save.
  t.door.player.totalScore = 5;
  t.door.visit.ends.endedForInactivity = true;
  ASSERT_EQ(EndVisit(t.door, VisitEnd{EndCause::kDeclined}), 0);
  std::vector<UserRecord> users = ReadUsers(t);
  // Still two records: the returning player took over the purged slot. A save that appended would
  // give three.
  ASSERT_EQ(users.size(), 2u);
  // The name is stored as the caller now gives it, "Ada", not as the old record spelled it.
  EXPECT_EQ(users[1].name, Field("Ada"));
  EXPECT_EQ(users[1].totalScore, 5);
  EXPECT_EQ(users[1].purged, 'N');
}

// -------------------------------------------------------------- new season

const std::vector<UserRecord> kSeason = {
    Player("ANN", "06-14-2026", 50, 5, 1, 1),
    Player("OLD", "01-01-2026", 70, 7, 2, 3, 'Y'),
    Player("BOB", kToday, 120, 12, 3, 4, 'x'),
};

// Compares each record with its earlier bytes, purged slots included. A failed ASSERT here leaves
// this helper only; the calling test goes on.
void ExpectReset(const TestDoor& t, const std::string& before) {
  const std::string after = t.dir.Read(kUserFileName);
  ASSERT_EQ(after.size(), before.size());
  for (size_t at = 0; at < after.size(); at += kRecordSize) {
    // Name and date (0-59) and the purged byte (74) as they were; the four
    // counters (60-73) zero.
    EXPECT_EQ(after.substr(at, 60), before.substr(at, 60));
    // Checked as raw bytes and not through decoded records, so the result does not depend on the
    // decoder. Bytes 60 to 73 are 14 in all.
    EXPECT_EQ(after.substr(at + 60, 14), std::string(14, '\0'));
    EXPECT_EQ(after[at + 74], before[at + 74]);
  }
}

// Of the three records two are counted: OLD is purged, while BOB's purged byte 'x' is not 'Y' and
// so he is in use. OLD's counters are zeroed all the same, and the 'x' must survive unchanged.
TEST_F(PlayersTest, ANewSeasonZeroesTheCountersAndKeepsNamesDatesAndSlots) {
  WriteUsers(t, kSeason);
  const std::string before = t.dir.Read(kUserFileName);
  Result r = Run({"--new-season", "quentar.cfg", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "New season: 2 players reset\n"
            "Bulletins rewritten: HIGHANSI.TXT and HIGHPLAIN.TXT\n");
  ExpectReset(t, before);
  EXPECT_EQ(t.dir.Read(kPlain), PlainFor(ReadUsers(t)));
  // A player with a score of zero still has a place in the bulletin, so a new season does not
  // empty it.
  EXPECT_NE(t.dir.Read(kPlain).find("BOB"), std::string::npos);
}

TEST_F(PlayersTest, WithoutATerminalANewSeasonNeedsYes) {
  WriteUsers(t, kSeason);
  const std::string before = t.dir.Read(kUserFileName);
  // The "y" goes nowhere, as Run connects no question when it is not interactive. The command has
  // to refuse by itself and point to --yes.
  Result r = Run({"--new-season", "quentar.cfg"}, false, "y\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "") << "nothing asked";
  EXPECT_NE(r.err.find("add --yes"), std::string::npos) << r.err;
  EXPECT_EQ(t.dir.Read(kUserFileName), before);
  EXPECT_FALSE(t.dir.Has(kPlain));
}

TEST_F(PlayersTest, OnATerminalANewSeasonIsAskedFor) {
  const std::string question = "Start a new season for 2 players? (y/N) ";
  // The accepted answers all begin with y in either case; "no y" shows that a y further on does
  // not count. Anything else leaves the file as it is.
  const struct {
    const char* input;
    bool done;
  } cases[] = {{"y\n", true}, {"Yes\n", true}, {"n\n", false},   {"\n", false},
               {"", false},   {"yy", true},    {"no y\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Written again for each case, since an accepted answer has zeroed the counters and the next
    // comparison needs them back.
    WriteUsers(t, kSeason);
    (void)std::remove(t.dir.File(kPlain).c_str());  // the last case's, if any
    const std::string before = t.dir.Read(kUserFileName);
    Result r = Run({"--new-season", "quentar.cfg"}, true, c.input);
    ASSERT_EQ(r.out.substr(0, question.size()), question);
    if (c.done) {
      EXPECT_EQ(r.status, 0) << r.err;
      // 27 is the length of "New season: 2 players reset"; the lines about the bulletins that
      // follow are left out of the comparison.
      EXPECT_EQ(r.out.substr(question.size(), 27),
                "New season: 2 players reset");
      ExpectReset(t, before);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "Nothing was changed.\n");
      EXPECT_EQ(t.dir.Read(kUserFileName), before);
      EXPECT_FALSE(t.dir.Has(kPlain));
    }
  }
  // --yes asks nothing, on a terminal too.
  Result r = Run({"--new-season", "quentar.cfg", "--yes"}, true, "n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Start"), std::string::npos);
}

// ------------------------------------------------ how the file is worked on

// The listing reads under the shared lock; a change reads and writes under
// one exclusive lock and syncs before letting go; then the bulletins' pass.
TEST_F(PlayersTest, AChangeIsOneExclusivePassReplacedWholeBeforeItsLockGoes) {
  // `opens` lists the lock modes in order, `ops` what was done to the open file. In a change,
  // "replace" must stand before the first "close", because closing gives up the exclusive lock;
  // the second "close" ends the shared pass that reads the records for the bulletins.
  const struct {
    std::vector<std::string> args;
    std::vector<LockMode> opens;
    std::vector<std::string> ops;
  } cases[] = {
      {{"--players", "quentar.cfg"}, {LockMode::kShared}, {"close"}},
      {{"--remove", "quentar.cfg", "bob"},
       {LockMode::kExclusive, LockMode::kShared},
       {"replace", "close", "close"}},
      // All at once: a new file renamed over the old one under the lock.
      {{"--new-season", "quentar.cfg", "--yes"},
       {LockMode::kExclusive, LockMode::kShared},
       {"replace", "close", "close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    WriteUsers(t, kSeason);
    WatchedFiles watched(t.files);
    // Puts a recorder between the command and the fixture's files. It lives for one round of the
    // loop only.
    t.door.io.files = &watched;
    EXPECT_EQ(Run(c.args).status, 0);
    EXPECT_EQ(watched.opens, c.opens);
    EXPECT_EQ(watched.recordOps, c.ops);
    // The recorder is about to be destroyed, so the door must stop pointing at it. The checks
    // above are EXPECTs and not ASSERTs, which means this line is reached even when one fails.
    t.door.io.files = &t.files;
  }
}

// The sysop's Ctrl-C, a dropped session or SIGTERM: a change not yet made
// is undone (nothing written, status 1); one made is finished, bulletins
// and all.
TEST_F(PlayersTest, AnInterruptedChangeIsUndoneOrFinishedNeverHalfDone) {
  const std::vector<std::string> commands[] = {
      {"--new-season", "quentar.cfg", "--yes"},
      {"--remove", "quentar.cfg", "ann"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    WriteUsers(t, kSeason);
    const std::string before = t.dir.Read(kUserFileName);
    // Before the command, and while it waits for another node's lock.
    for (double at : {0.0, 1.0}) {
      OtherNode other(t.dir.path());
      // A shared lock is enough to keep out the exclusive one that a change needs.
      ASSERT_TRUE(other.Hold(LockMode::kShared));
      WatchedFiles watched(t.files);
      int refused = 0;
      watched.onOpen = [&](LockMode, ErrorCode c) {
        // A command that went on retrying up to the 40th refusal would find the lock free, and the
        // check for an unchanged file would catch what it wrote.
        if (c == kErrPermission && ++refused == 40) other.Release();
      };
      t.door.io.files = &watched;
      // The time is absolute on the fake clock, which has moved on during earlier runs, so it is
      // set again from the present reading each time.
      t.events.hangUpSignalAt = t.clock.mono + at;
      Result r = Run(args);
      t.door.io.files = &t.files;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                "Interrupted before the change was made. Nothing was "
                "changed.\n");
      EXPECT_EQ(t.dir.Read(kUserFileName), before);
      EXPECT_FALSE(t.dir.Has(kPlain));
    }
    // After the change: the bulletins are written as ever.
    WatchedFiles watched(t.files);
    watched.onOpen = [&](LockMode mode, ErrorCode) {
      // The shared open is the start of the bulletins' pass, after the exclusive pass has replaced
      // the file. A signal due from here on must no longer stop the command.
      if (mode == LockMode::kShared) t.events.hangUpSignalAt = t.clock.mono;
    };
    // Clears the signal of the last round, whose time has already passed and would interrupt this
    // run before its change.
    t.events.hangUpSignalAt = -1;
    t.door.io.files = &watched;
    Result r = Run(args);
    t.door.io.files = &t.files;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(t.dir.Read(kUserFileName), before);
    EXPECT_TRUE(t.dir.Has(kPlain));
    t.events.hangUpSignalAt = -1;
    // The next command starts by checking that no bulletin was written, so this one's must be
    // gone.
    unlink(t.dir.File(kPlain).c_str());
  }
}

// Commands with correct arguments, for tests in which the state of the files must cause the
// refusal. ANN is in the user files those tests write, so --remove cannot fail merely for want of
// the name.
const std::vector<std::vector<std::string>> kEveryCommand = {
    {"--players", "quentar.cfg"},
    {"--players", "quentar.cfg", "--all"},
    {"--remove", "quentar.cfg", "ANN"},
    {"--new-season", "quentar.cfg", "--yes"},
};

TEST_F(PlayersTest, ADamagedUserFileIsRefusedWithWhatIsWrong) {
  const std::string whole =
      UserFileBytes({Player("ANN", kToday, 3), Player("BOB", kToday, 4)});
  std::string badDate = whole;
  // The date is the ten bytes after the 50-byte name. 75 skips the first record and 50 the second
  // one's name, so bytes 125 to 134 are replaced.
  badDate.replace(75 + 50, 10, "13-45-2026");
  std::string badPurged = UserFileBytes(
      {Player("ANN", kToday, 3), Player("OLD", "2026-01-01", 1, 0, 0, 0, 'Y')});
  const struct {
    const char* what;
    std::string bytes;
    std::string damage;
  } cases[] = {
      {"a partial record", whole + "0123456789",
       "QUENTAR.USR is damaged: its 160 bytes are not whole 75-byte records "
       "(2 records and 10 bytes more).\n"},
      {"a bad date", badDate,
       "QUENTAR.USR is damaged: record 2 is dated \"13-45-2026\", not "
       "MM-DD-YYYY.\n"},
      {"a purged record's bad date", badPurged,
       "QUENTAR.USR is damaged: record 2 is dated \"2026-01-01\", not "
       "MM-DD-YYYY.\n"},
  };
  for (const auto& c : cases) {
    for (const auto& args : kEveryCommand) {
      SCOPED_TRACE(std::string(c.what) + ", " + args[0]);
      t.dir.Write(kUserFileName, c.bytes);
      Result r = Run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      // A listing never meant to change anything, so only the other commands add that nothing was
      // changed.
      const bool change = args[0] != "--players";
      EXPECT_EQ(r.err, c.damage + (change ? "Nothing was changed.\n" : ""));
      EXPECT_EQ(t.dir.Read(kUserFileName), c.bytes);
      EXPECT_FALSE(t.dir.Has(kPlain));
      EXPECT_FALSE(t.dir.Has(kErrorLogName));
    }
  }
}

TEST_F(PlayersTest, AFileLockedByAnotherNodeIsRetriedForTenSecondsThenRefused) {
  WriteUsers(t, kSeason);
  const std::string before = t.dir.Read(kUserFileName);
  OtherNode other(t.dir.path());
  ASSERT_TRUE(other.Hold(LockMode::kExclusive));
  for (const auto& args : kEveryCommand) {
    SCOPED_TRACE(args[0]);
    // The fake clock jumps ahead at each pause, so the ten seconds are measured on it and cost no
    // real time.
    const double start = t.clock.mono;
    Result r = Run(args);
    EXPECT_EQ(r.status, 1);
    // The refusal, then what the file system said.
    EXPECT_EQ(r.err.rfind(kLocked, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("QUENTAR.USR: held by another node)\n"),
              std::string::npos)
        << r.err;
    EXPECT_GE(t.clock.mono - start, 10.0);
    // Upper bound: the last retry may overshoot the ten seconds, but by less than one.
    EXPECT_LT(t.clock.mono - start, 11.0);
    EXPECT_EQ(t.dir.Read(kUserFileName), before);
    EXPECT_FALSE(t.dir.Has(kPlain));
  }
  // A node that only reads keeps changes out, not the listing.
  other.Release();
  ASSERT_TRUE(other.Hold(LockMode::kShared));
  EXPECT_EQ(Run({"--players", "quentar.cfg"}).status, 0);
  EXPECT_EQ(Run({"--remove", "quentar.cfg", "ANN"}).err.rfind(kLocked, 0), 0u);
  // A lock let go while the command waits is waited for.
  other.Release();
  ASSERT_TRUE(other.Hold(LockMode::kExclusive));
  WatchedFiles watched(t.files);
  int refused = 0;
  watched.onOpen = [&](LockMode, ErrorCode c) {
    // Lets go at the third refusal, well inside the ten seconds, so the command must succeed on a
    // later try instead of giving up at the first.
    if (c == kErrPermission && ++refused == 3) other.Release();
  };
  t.door.io.files = &watched;
  Result late = Run({"--remove", "quentar.cfg", "ANN"});
  EXPECT_EQ(late.status, 0) << late.err;
  EXPECT_EQ(ReadUsers(t)[0].purged, 'Y');
}

TEST_F(PlayersTest, AnUnexpectedFileErrorIsStatusTwoWithWhatFailed) {
  WriteUsers(t, kSeason);
  const std::string before = t.dir.Read(kUserFileName);
  // Makes the first access to the user file fail. The error strikes once: the --remove further
  // down opens the same file and succeeds.
  t.files.Fail(kUserFileName, kErrDeviceIo, 1);
  Result r = Run({"--new-season", "quentar.cfg", "--yes"});
  // Status 2 sets an unexpected failure apart from a refusal, which is 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "Unexpected error with QUENTAR.USR: opening QUENTAR.USR: injected "
            "error 57\n");
  EXPECT_EQ(t.dir.Read(kUserFileName), before);
  EXPECT_FALSE(t.dir.Has(kErrorLogName)) << "no error log for a command";

  // Bulletins that cannot be written: the change stays, the status says so.
  // (The look at what the path holds comes first, then the replace.)
  t.files.Fail(kPlain, kErrDiskFull, 2);
  r = Run({"--remove", "quentar.cfg", "ann"});
  EXPECT_EQ(r.status, 2);
  // The removal is reported because it was made and stays made, yet there is no line about
  // rewritten bulletins and the status is still 2.
  EXPECT_EQ(r.out, "Removed player 1: ANN\n");
  EXPECT_EQ(r.err,
            "The bulletins were not rewritten: replacing HIGHPLAIN.TXT: "
            "injected error 61\n");
  EXPECT_EQ(ReadUsers(t)[0].purged, 'Y');
}

// ------------------------------------------- arguments and configuration

TEST_F(PlayersTest, WrongArgumentsGetTheUsage) {
  WriteUsers(t, kSeason);
  // Too few arguments, too many, a repeated option, and an option that belongs to another command.
  const std::vector<std::vector<std::string>> wrong = {
      {"--players"},
      {"--players", "quentar.cfg", "--yes"},
      {"--players", "quentar.cfg", "--all", "--all"},
      {"--remove", "quentar.cfg"},
      {"--remove", "quentar.cfg", "ANN", "BOB"},
      {"--new-season", "quentar.cfg", "--all"},
  };
  for (const auto& args : wrong) {
    SCOPED_TRACE(args.size());
    Result r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, PlayerCommandUsage());
  }
  EXPECT_NE(PlayerCommandUsage().find("--new-season CONFIG [--yes]"),
            std::string::npos);
  for (const char* arg : {"--players", "--remove", "--new-season"}) {
    EXPECT_TRUE(IsPlayerCommand(arg)) << arg;
  }
  // The names are matched exactly, so another letter case is not a command, nor is an ordinary
  // configuration path.
  for (const char* arg : {"--help", "quentar.cfg", "--PLAYERS", "", "/L"}) {
    EXPECT_FALSE(IsPlayerCommand(arg)) << arg;
  }
  EXPECT_FALSE(IsPlayerCommand(nullptr));
}

// Bulletin paths that would overwrite the door's own files are refused before any change. The
// comparison ignores letter case: "quentar.usr" is recognised as QUENTAR.USR.
TEST_F(PlayersTest, AConfigurationThatAVisitWouldRefuseIsRefused) {
  WriteUsers(t, kSeason);
  const std::string before = t.dir.Read(kUserFileName);
  const struct {
    const char* what;
    std::string config;  // empty: no configuration file
    std::string err;
    bool listing;  // the listing is refused too
  } cases[] = {
      {"no file", "", "The configuration file quentar.cfg does not exist.\n",
       true},
      {"eleven lines", ConfigText(kAnsi, kPlain, 11),
       "The configuration file quentar.cfg has 11 lines; it needs 12 (empty "
       "lines count).\n",
       true},
      {"a bulletin over the user file", ConfigText("quentar.usr"),
       "The ANSI bulletin (line 4) quentar.usr is the user file "
       "QUENTAR.USR!\nGive each bulletin a file of its own.\n",
       false},
      {"a bulletin over the configuration", ConfigText(kAnsi, "quentar.cfg"),
       "The plain bulletin (line 5) quentar.cfg is the configuration file "
       "quentar.cfg!\nGive each bulletin a file of its own.\n",
       false},
      {"an empty bulletin line", ConfigText(""),
       "The ANSI bulletin (line 4) is empty: the configuration gives it no "
       "path.\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)std::remove(t.dir.File("quentar.cfg").c_str());  // may not be there
    if (!c.config.empty()) t.dir.Write("quentar.cfg", c.config);
    for (const auto& args : kEveryCommand) {
      Result r = Run(args);
      const bool listing = args[0] == "--players";
      // A listing writes no bulletins, so faulty bulletin lines do not stop it; a configuration
      // that is absent or too short does.
      if (listing && !c.listing) {
        EXPECT_EQ(r.status, 0) << args[0];
        continue;
      }
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_EQ(r.err, c.err) << args[0];
      EXPECT_EQ(t.dir.Read(kUserFileName), before);
      EXPECT_FALSE(t.dir.Has(kErrorLogName));
    }
  }
}

// SetUp wrote a configuration but no user file. The commands must not create one, since an empty
// file in the wrong directory would look like a door without players.
TEST_F(PlayersTest, NoUserFileHereIsRefusedAndNoneIsMade) {
  for (const auto& args : kEveryCommand) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err,
              "There is no QUENTAR.USR here: run the command in the door's "
              "directory.\n");
    EXPECT_FALSE(t.dir.Has(kUserFileName));
  }
}

// ---------------------------------------- with a visit on another node

// The fake clock's date, but pauses really pass, so that a command waiting
// for a node's lock gives it time (and the other way round).
class SleepingClock : public FakeClock {
 public:
  void Sleep(double seconds) override {
    timespec ts{};
    // A pause must be shorter than a second: tv_sec stays 0, and nanosleep accepts at most
    // 999999999 here. 0.25 gives 250000000.
    ts.tv_nsec = static_cast<long>(seconds * 1e9);
    nanosleep(&ts, nullptr);
    // The fake time moves on as well, so that retries measured on this clock still run out.
    FakeClock::Sleep(seconds);
  }
};

// One visit's file work on the real files, as a node runs it: check-in,
// a game counted, then the end of the visit (save, bulletins, goodbye).
// Returns the record the save wrote.
bool VisitAsANode(const std::string& dir, UserRecord& saved) {
  SleepingClock clock;
  FakeRandom random;
  FakeConsole console{clock};
  FakeLine line{clock};
  FakeEvents events{clock, console, line};
  // Real files and real locks, so this process and the one running the commands do compete for the
  // user file.
  PosixFileSystem files(dir);
  PosixProbes probes(dir);
  Door door;
  door.io =
      Platform{&clock, &random, &console, &line, &events, &files, &probes};
  door.visit.clock = StartVisitClock(clock);
  SetSecondsLeft(door.session, "3600");
  door.session.callerName = "Node Player";
  door.config.ansiBulletinPath = kAnsi;
  door.config.plainBulletinPath = kPlain;
  SetPlaysPerDay(door.config, "1000000");
  door.config.purgeDays = 30;
  try {
    CheckInPlayer(FileWorkOf(door), door.config, door.session.callerName,
                  door.player, door.playerAtCheckIn);
    (void)CheckDailyPlays(
        *door.io.clock, door.config, door.visit.tally,
        door.player);  // starts today's count; the limit is vast
  } catch (const VisitEnd&) {
    // Check-in and the daily limit end a visit early by throwing VisitEnd. Here that means the
    // visit did not run as planned, and the node reports failure.
    return false;
  }
  // Added to whatever check-in found: the earlier totals, zeros after a new season, or a fresh
  // record after a removal.
  door.player.gamesPlayed += 1;
  door.player.playsToday += 1;
  door.player.totalScore += 7;
  door.player.gamesWon += 1;
  door.visit.ends.endedForInactivity = true;  // no key is awaited at the end
  if (EndVisit(door, VisitEnd{EndCause::kDeclined}) != kExitGoodbye) {
    return false;
  }
  saved = door.player;
  return true;
}

// The node: visits until told to stop, then one more, so that its last
// save comes after the commands' last change; reports the count and the
// record it saved last.
[[noreturn]] void RunNode(const std::string& dir, int stopFd, int reportFd) {
  // Without blocking, a read on the open but empty pipe returns -1 at once and the node goes on
  // playing. Only when the parent has closed its end does it return 0.
  fcntl(stopFd, F_SETFL, O_NONBLOCK);
  int visits = 0;
  UserRecord saved;
  for (;;) {
    char byte;
    // Looked at before the visit and acted on after it, so one whole visit begins after the stop
    // was seen.
    const bool last = read(stopFd, &byte, 1) == 0;  // end of file: stop
    // _exit, not exit or a return: the forked child must not run the test program's cleanup, which
    // belongs to the parent, such as removing the shared directory.
    if (!VisitAsANode(dir, saved)) _exit(3);
    ++visits;
    if (visits == 1) {
      // Tells the parent that the first visit has been saved and there is now a record to remove.
      if (write(reportFd, "S", 1) != 1) _exit(4);
    }
    if (last) break;
  }
  // The count in digits, a blank, then the record's raw bytes. It is short enough for a pipe to
  // take in a single write.
  const std::string report = std::to_string(visits) + " " + EncodeRecord(saved);
  if (write(reportFd, report.data(), report.size()) !=
      static_cast<ssize_t>(report.size())) {
    _exit(4);
  }
  _exit(0);
}

TEST(PlayersWithANode, NoGameIsLostAndNoRecordTornWhileANodeSaves) {
  TempDir dir;
  dir.Write("quentar.cfg", ConfigText());
  dir.Write(kUserFileName,
            UserFileBytes({Player("ANN", kToday, 30, 3),
                           Player("OLD", "01-01-2026", 5, 1, 0, 0, 'Y'),
                           Player("BOB", kToday, 20, 2)}));
  int stop[2], report[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child inherits both ends. While it held a writing end of the stop pipe itself, it would
    // never see the end of file that tells it to finish.
    close(stop[1]);
    close(report[0]);
    RunNode(dir.path(), stop[0], report[1]);
  }
  close(stop[0]);
  // Likewise for the parent: with its own writing end open, the loop that reads the report would
  // never come to an end.
  close(report[1]);
  char started = 0;
  // Waits for the first save, so that the first round has a node's player to find. If the child
  // dies early, read returns 0 and the test stops here.
  ASSERT_EQ(read(report[0], &started, 1), 1) << "the node's first visit";

  SleepingClock clock;
  PosixFileSystem files(dir.path());
  PosixProbes probes(dir.path());
  Platform io;
  io.clock = &clock;
  io.files = &files;
  io.probes = &probes;
  auto run = [&](std::vector<const char*> argv, std::string& err) {
    argv.insert(argv.begin(), "quentar");
    // No `ask` is set, so these runs have no terminal and the new season needs its --yes.
    CommandOutput output;
    int status = RunPlayerCommand(static_cast<int>(argv.size()), argv.data(),
                                  io, output);
    err = output.err;
    return status;
  };
  int removed = 0;
  for (int round = 0; round < 20; ++round) {
    std::string err;
    int status = run({"--remove", "quentar.cfg", "NODE PLAYER"}, err);
    // Status 1 is allowed because the node may not have saved again since the last removal, in
    // which case no player has that name.
    EXPECT_TRUE(status == 0 || status == 1) << err;
    if (status == 0) ++removed;
    // Unlike the removal this has no excuse for failing: the node holds its locks briefly, so the
    // retries must get through.
    EXPECT_EQ(run({"--new-season", "quentar.cfg", "--yes"}, err), 0) << err;
    // The listing checks every record: it never meets one half written.
    EXPECT_EQ(run({"--players", "quentar.cfg", "--all"}, err), 0) << err;
  }
  // The signal to stop. It has to come before the report is read, as the node writes that only
  // after its last visit.
  close(stop[1]);

  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The first blank ends the count. Later ones may belong to the record, whose name field is
  // padded, so the search must run from the front.
  const size_t blank = text.find(' ');
  ASSERT_NE(blank, std::string::npos);
  ASSERT_EQ(text.size() - blank - 1, kRecordSize);
  // More than one visit shows that the node went on playing after its first save and did not
  // merely finish before the commands began.
  EXPECT_GT(std::stoi(text.substr(0, blank)), 1);
  EXPECT_GT(removed, 0) << "the node's player was never there to remove";
  const std::string lastSave = text.substr(blank + 1);

  const std::string bytes = dir.Read(kUserFileName);
  ASSERT_EQ(bytes.size() % kRecordSize, 0u);
  int found = 0;
  for (size_t at = 0; at < bytes.size(); at += kRecordSize) {
    const std::string record = bytes.substr(at, kRecordSize);
    UserRecord r = DecodeRecord(record);
    long days = 0;
    // Used for its verdict on the date only; the number of days is not looked at. A record mixed
    // from two writes could fail here or on the purged byte.
    EXPECT_TRUE(DaysBetween(r.lastPlayed, kToday, days))
        << "record " << at / kRecordSize + 1 << " torn";
    EXPECT_TRUE(r.purged == 'Y' || r.purged == 'N');
    if (NameMatches(r, "NODE PLAYER")) {
      ++found;
      // The node's last visit began after the last command had finished, so nothing may have
      // changed its record since. The bytes must be the same, counters included.
      EXPECT_EQ(record, lastSave) << "the node's last save is not there";
    }
  }
  // One match only: a removed player who returned must not end up with two records.
  EXPECT_EQ(found, 1);
  // The others were reset and kept.
  std::vector<std::string> names;
  for (size_t at = 0; at < bytes.size(); at += kRecordSize) {
    // The stored field is brought to the form used for matching, so that padding does not spoil
    // the comparison with the plain names.
    names.push_back(NameKey(bytes.substr(at, kNameSize)));
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "ANN"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "BOB"), names.end());
}

}  // namespace
}  // namespace quentar::test
