/*
 * Runs the writing of the two high-score bulletins and the end of a visit against a fake door, and
 * compares the files, the error log and the caller's bytes with texts spelled out here. A test
 * opens a TestDoor, queues the keys and writes the user file, then calls Finish, which writes the
 * bulletins before it runs the goodbye; whatever a test replaces in the door must be in place
 * before that call. Ranking, row layout, the recognition of a bulletin and the goodbye's column
 * are checked by direct calls without a door.
 */
#include "records/bulletins.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "records/user_record.h"
#include "session/errors.h"
#include "tests/support/fakes.h"
#include "render/goodbye.h"
#include "visit/end.h"
#include "visit/goodbye.h"
#include "tests/support/records_fixtures.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

// The bulletins written through Finish must carry this date in their UPDATED ON line, so it has to
// agree with the day the fake clock gives.
const char* const kToday = "06-15-2026";

std::string Sp(int n) { return std::string(n, ' '); }
std::string Rep(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// CP437 bytes of the frame.
const char* const kH = "\xC4";     // ─
const char* const kV = "\xB3";     // │
const char* const kHalf = "\xDF";  // ▀

// A row's 70 characters: name (30), 2 blanks, date, 7 blanks, score (11),
// hands won (10); the number texts are given as the bulletin shows them.
std::string Row(const std::string& name30, const std::string& date,
                const std::string& score, const std::string& won) {
  // The widths add up to 30 + 2 + 10 + 7 + 11 + 10 = 70 only for a name of 30 and a date of 10
  // characters. The score may have at most 11 characters and the hands won at most 10, since the
  // padding is worked out by subtraction and a longer text would make it negative.
  EXPECT_EQ(name30.size(), 30u);
  return name30 + Sp(2) + date + Sp(7) + score + Sp(11 - score.size()) + won +
         Sp(10 - won.size());
}
std::string EmptyRow() {
  return Row("NONE" + Sp(26), "NEVER     ", " 0", " 0");
}
std::array<std::string, 10> EmptyRows() {
  std::array<std::string, 10> rows;
  rows.fill(EmptyRow());
  return rows;
}

// Builds 19 lines: eight of heading, nine single-digit rows, the tenth row and the bottom edge.
// Each line is a blank, a frame byte, 75 cells and a frame byte, which puts the right edge in
// column 78. A player row fills the 75 cells with 5 for the rank and 70 from Row.
std::string ExpectedPlain(const std::array<std::string, 10>& rows) {
  std::string v = kV;
  std::vector<std::string> lines = {
      std::string(" \xDA") + Rep(kH, 32) + " QUENTAR " + Rep(kH, 34) + "\xBF",
      " " + v + Sp(75) + v,
      " " + v + Sp(27) + "TOP TEN HIGH SCORES!" + Sp(28) + v,
      " " + v + Sp(25) + Rep(kH, 24) + Sp(26) + v,
      " " + v + Sp(26) + "UPDATED ON: " + kToday + Sp(27) + v,
      " " + v + Sp(75) + v,
      " " + v + Sp(5) + "NAME" + Sp(28) + "LAST PLAYED" + Sp(7) + "SCORE" +
          Sp(4) + "HANDS WON" + Sp(2) + v,
      " " + v + " " + Rep(kHalf, 73) + " " + v,
  };
  for (int r = 1; r <= 9; ++r) {
    lines.push_back(" " + v + "  " + std::to_string(r) + "  " + rows[r - 1] +
                    v);
  }
  // The two-digit rank takes one of the blanks before it, so the name starts in the same column as
  // in the rows above.
  lines.push_back(" " + v + " 10  " + rows[9] + v);
  lines.push_back(std::string(" \xC0") + Rep(kH, 75) + "\xD9");
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Has the same visible text as ExpectedPlain, with colour changes put between the cells. A line
// that changes colour goes back to 1;33 before its right edge, because the next line's left edge
// sets no colour of its own and takes what was left.
std::string ExpectedAnsi(const std::array<std::string, 10>& rows) {
  std::string v = kV;
  std::vector<std::string> lines = {
      std::string(" \x1b[0;1;33m\xDA") + Rep(kH, 32) +
          " \x1b[0;1;35mQUENTAR \x1b[1;33m" + Rep(kH, 34) + "\xBF",
      " " + v + Sp(75) + v,
      " " + v + Sp(27) + "\x1b[1;36mTOP TEN HIGH SCORES!" + Sp(28) +
          "\x1b[1;33m" + v,
      " " + v + Sp(25) + Rep(kH, 24) + Sp(26) + v,
      " " + v + Sp(26) + "\x1b[1;31mUPDATED ON: " + kToday + Sp(27) +
          "\x1b[1;33m" + v,
      " " + v + Sp(75) + v,
      " " + v + Sp(5) + "\x1b[0;1mNAME" + Sp(28) + "LAST PLAYED" + Sp(7) +
          "SCORE" + Sp(4) + "HANDS WON" + Sp(2) + "\x1b[1;33m" + v,
      " " + v + " \x1b[1;32m" + Rep(kHalf, 73) + " \x1b[1;33m" + v,
  };
  for (int r = 1; r <= 9; ++r) {
    lines.push_back(" " + v + "  \x1b[1;34m" + std::to_string(r) + "  " +
                    rows[r - 1] + "\x1b[1;33m" + v);
  }
  lines.push_back(" " + v + " \x1b[1;34m10  " + rows[9] + "\x1b[1;33m" + v);
  lines.push_back(std::string(" \xC0") + Rep(kH, 75) + "\xD9");
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

const std::string kOffer =
    "\x1b[18;25H\x1b[1;33mWould you like to see the High Scores "
    "\x1b[1;36m(Y/N)\x1b[1;33m?";
const std::string kClear = "\x1b[0m\x1b[2J";
std::string Goodbye(int column, const std::string& board) {
  return "\x1b[5;25H\x1b[1;35mThank you for playing \x1b[32mQUENTAR!"
         "\x1b[7;" +
         std::to_string(column) + "H\x1b[36mNow returning you to " + board +
         "!";
}

// The bulletins and the goodbye, then the program's end, as the top of the
// visit runs them after the save.
int Finish(TestDoor& t) {
  int status = t.Run([&] {
    WriteBulletins(FileWorkOf(t.door), t.door.config);
    FinishSession(t.door);
  });
  return status == -1 ? EndProgram(t.door, kExitGoodbye) : status;
}

// --- Bulletin bytes --------------------------------------------------------

TEST(Bulletins, AnEmptyUserFileGivesTenEmptyRows) {
  TestDoor t;
  t.OpenLocal();
  // Answers the high-score offer in advance; with no key the goodbye would run into the inactivity
  // warning instead.
  t.console.Key("N");
  ASSERT_EQ(Finish(t), kExitGoodbye);
  EXPECT_EQ(t.dir.Read("HIGHPLAIN.TXT"), ExpectedPlain(EmptyRows()));
  EXPECT_EQ(t.dir.Read("HIGHANSI.TXT"), ExpectedAnsi(EmptyRows()));
}

TEST(Bulletins, OnlyTheCallerInTheFile) {
  TestDoor t;
  t.OpenLocal();
  t.console.Key("N");
  WriteUsers(t, {Player("John Smith", kToday, 42, 5, 5, 3)});
  ASSERT_EQ(Finish(t), kExitGoodbye);
  std::array<std::string, 10> rows = EmptyRows();
  rows[0] = Row("John Smith" + Sp(20), kToday, " 42", " 3");
  EXPECT_EQ(t.dir.Read("HIGHPLAIN.TXT"), ExpectedPlain(rows));
  EXPECT_EQ(t.dir.Read("HIGHANSI.TXT"), ExpectedAnsi(rows));
}

// A name or a date in the user file that carries bytes a terminal acts on is
// written with "?" in their place, so the bulletins keep their 19 lines and
// nothing in them retitles a window or clears a screen; the suits (CP437
// glyphs below 32) stay. The record itself is not changed.
TEST(Bulletins, BytesATerminalActsOnAreShownAsQuestionMarks) {
  // One byte is replaced by one question mark, so the columns keep their width: the ESC, BEL and
  // ESC of the first name become three marks, and the printable rest of each sequence stays as
  // plain text. The explicit length 8 is needed because a string made from the bare literal would
  // stop at the NUL, after six bytes.
  struct Case {
    const char* what;
    std::string name, date, shownName, shownDate;
  } cases[] = {
      {"an OSC title and a clear", "EVIL\x1b]0;PWNED\a\x1b[2J", kToday,
       "EVIL?]0;PWNED??[2J", kToday},
      {"a line end", "TWO\r\nLINES", kToday, "TWO??LINES", kToday},
      {"tab, backspace, DEL, NUL", std::string("A\tB\bC\x7f\0D", 8), kToday,
       "A?B?C??D", kToday},
      {"suits stay", "\x03\x04\x05\x06 ACE", kToday, "\x03\x04\x05\x06 ACE",
       kToday},
      {"a date with an escape", "DATED", "06-1\x1b[2J6", "DATED", "06-1?[2J6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    t.OpenLocal();
    t.console.Key("N");
    WriteUsers(t, {Player(c.name, c.date, 42, 5, 5, 3)});
    // Taken before Finish, so that the last check of the loop can show that the marks are put in
    // for display only.
    const std::string before = t.dir.Read("QUENTAR.USR");
    ASSERT_EQ(Finish(t), kExitGoodbye);
    std::string name30 =
        c.shownName + Sp(30 - static_cast<int>(c.shownName.size()));
    std::string date =
        c.shownDate + Sp(10 - static_cast<int>(c.shownDate.size()));
    std::array<std::string, 10> rows = EmptyRows();
    rows[0] = Row(name30, date, " 42", " 3");
    EXPECT_EQ(t.dir.Read("HIGHPLAIN.TXT"), ExpectedPlain(rows));
    EXPECT_EQ(t.dir.Read("HIGHANSI.TXT"), ExpectedAnsi(rows));
    EXPECT_EQ(t.dir.Read("QUENTAR.USR"), before);
  }
}

// Twelve records compete for ten rows. PURGED would lead with 999 but is left out, and ZERO is the
// eleventh of the rest, so it drops off the end. Among equal scores the later record stands
// higher: EIGHT above THREE at 120, and P11, P9, P7 at 10. The name of 31 characters loses its
// last one, the 5.
TEST(Bulletins, TiesElevenPlayersPurgedRecordsAndALongName) {
  TestDoor t;
  t.OpenLocal();
  t.console.Key("N");
  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345";  // 31
  WriteUsers(
      t,
      {Player("P1", "01-02-2026", 50, 0, 0, 1), Player("P2", "01-03-2026", 40),
       Player("THREE", "01-04-2026", 120, 0, 0, 7),
       Player("P4", "01-05-2026", 30),
       Player("PURGED", "01-06-2026", 999, 0, 0, 0, 'Y'),
       Player(longName, "01-07-2026", 60, 0, 0, 2),
       Player("P7", "01-08-2026", 10),
       Player("EIGHT", "01-09-2026", 120, 0, 0, 8),
       Player("P9", "01-10-2026", 10), Player("P10", "01-11-2026", 20),
       Player("P11", "01-12-2026", 10), Player("ZERO", "01-13-2026", 0)});
  ASSERT_EQ(Finish(t), kExitGoodbye);
  auto name = [](const std::string& n) { return n + Sp(30 - n.size()); };
  std::array<std::string, 10> rows = {
      Row(name("EIGHT"), "01-09-2026", " 120", " 8"),
      Row(name("THREE"), "01-04-2026", " 120", " 7"),
      Row("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "01-07-2026", " 60", " 2"),
      Row(name("P1"), "01-02-2026", " 50", " 1"),
      Row(name("P2"), "01-03-2026", " 40", " 0"),
      Row(name("P4"), "01-05-2026", " 30", " 0"),
      Row(name("P10"), "01-11-2026", " 20", " 0"),
      Row(name("P11"), "01-12-2026", " 10", " 0"),
      Row(name("P9"), "01-10-2026", " 10", " 0"),
      Row(name("P7"), "01-08-2026", " 10", " 0"),
  };
  EXPECT_EQ(t.dir.Read("HIGHPLAIN.TXT"), ExpectedPlain(rows));
  EXPECT_EQ(t.dir.Read("HIGHANSI.TXT"), ExpectedAnsi(rows));
}

struct RankCase {
  const char* what;
  std::vector<UserRecord> records;
  std::vector<std::string> names;  // the listed rows, from the top
};

// The cases fit one rule: a record takes the highest row whose score is not above its own and
// pushes the others down. With empty rows at 0, a score of 0 still gets in and -5 does not. Only
// the byte Y marks a record as purged; a NUL there does not.
TEST(Bulletins, RankingOrder) {
  auto p = [](const char* n, int32_t score, char purged = 'N') {
    return Player(n, kToday, score, 0, 0, 0, purged);
  };
  const std::vector<RankCase> cases = {
      {"later of equal scores first",
       {p("A", 5), p("B", 5), p("C", 5)},
       {"C", "B", "A"}},
      {"a score of 0 above the empty rows", {p("ZERO", 0)}, {"ZERO"}},
      {"purged never listed", {p("GONE", 500, 'Y'), p("HERE", 1)}, {"HERE"}},
      {"any other purged byte is listed", {p("ODD", 3, '\0')}, {"ODD"}},
      {"a negative score finds no row", {p("NEG", -5), p("POS", 2)}, {"POS"}},
  };
  for (const RankCase& c : cases) {
    // The records go through EncodeRecord and DecodeRecord so that RankRecord gets them in the
    // form a read from the user file gives, with the names padded as Field pads them.
    TopTen table;
    for (const UserRecord& r : c.records)
      RankRecord(table, DecodeRecord(EncodeRecord(r)));
    for (size_t i = 0; i < 10; ++i) {
      // A row that no record took keeps its default name, NONE and 30 blanks. That is 34
      // characters, while the bulletin row shows only 30 of them.
      std::string expected =
          i < c.names.size() ? Field(c.names[i]) : "NONE" + Sp(30);
      EXPECT_EQ(table[i].name, expected) << c.what << ", row " << i + 1;
    }
  }
}

// The 28 characters after the date are 7 blanks, 11 for the score and 10 for the hands won. A
// longer number uses up blanks to its left: 1234567890 with its leading blank needs 11, so the
// score 120 is followed by 6 blanks instead of 7. When both numbers need 11, the gap after the
// date shrinks to 6.
TEST(Bulletins, NumbersTooLongForTheirColumnKeepTheFrameInPlace) {
  struct Case {
    int32_t score, won;
    std::string tail;  // the row after the date: 28 characters
  };
  // The lowest 32-bit value is written as -2147483647 - 1 because the literal 2147483648 does not
  // fit a 32-bit int.
  const std::vector<Case> cases = {
      {2147483647, 999999999, Sp(7) + " 2147483647" + " 999999999"},
      {120, 1234567890, Sp(7) + " 120" + Sp(6) + " 1234567890"},
      {2147483647, 2147483647, Sp(6) + " 2147483647" + " 2147483647"},
      {-2147483647 - 1, -2147483647 - 1, Sp(6) + "-2147483648" + "-2147483648"},
  };
  for (const Case& c : cases) {
    TopTen table;
    table[0].name = Field("BIG");
    table[0].lastPlayed = kToday;
    table[0].totalScore = c.score;
    table[0].gamesWon = c.won;
    std::string row = RowText(table[0]);
    EXPECT_EQ(row, "BIG" + Sp(27) + Sp(2) + kToday + c.tail) << c.won;

    // On screen the row's frame stays at column 78, as on every other line.
    ScreenModel screen;
    // Eight heading lines put the first player on screen row 9. Its edge must be in column 78 with
    // nothing pushed into column 79, and row 8 serves as the line to compare with.
    screen.Feed(AnsiBulletin(table, kToday));
    EXPECT_EQ(screen.At(9, 78).ch, 0xB3) << c.won;
    EXPECT_EQ(screen.At(9, 79).ch, ' ') << c.won;
    EXPECT_EQ(screen.At(8, 78).ch, 0xB3);
  }
}

// Another node holds the user file with a shared lock for the whole run. The ranking must then get
// by with a single shared open that is not refused; an exclusive open would collide with that
// lock.
TEST(Bulletins, RankingReadsBesideOtherReaders) {
  TestDoor t;
  t.OpenLocal();
  t.console.Key("N");
  WriteUsers(t, {Player("ANN", kToday, 3)});
  OtherNode other(t.dir.path());
  ASSERT_TRUE(other.Hold(LockMode::kShared));
  WatchedFiles watched(t.files);
  int refused = 0;
  // Counts the opens that came back with a nonzero code, so a refusal that a later retry made good
  // would still show.
  watched.onOpen = [&](LockMode, ErrorCode c) { refused += c != 0; };
  t.door.io.files = &watched;
  ASSERT_EQ(Finish(t), kExitGoodbye);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(watched.opens, std::vector<LockMode>{LockMode::kShared});
}

TEST(Bulletins, AMissingBulletinDirectoryEndsWithTheLogAndNoGoodbye) {
  TestDoor t;
  t.OpenRemote();
  t.door.config.plainBulletinPath = "NO-SUCH-DIR/HIGHPLAIN.TXT";
  EXPECT_EQ(Finish(t), kExitError);
  // The advice, then what failed: the path of the missing directory.
  const std::string log = t.dir.Read(kErrorLogName);
  // The fixed advice ends with "though." and a line end, 9 bytes in all, so the text from there on
  // is the part that names the failure. Splitting it off lets the advice be compared exactly while
  // the failure is only searched for the path.
  const std::string failure = log.substr(log.rfind("though.\r\n") + 9);
  EXPECT_NE(failure.find("NO-SUCH-DIR/"), std::string::npos) << failure;
  EXPECT_EQ(log.substr(0, log.size() - failure.size()),
            "UNEXPECTED ERROR: # 76 \r\n"
            "Error occured while reading your user file and writing the "
            "highscore files!\r\n"
            "Make sure your config file has the correct pathanmes for the "
            "highscore\r\n"
            "files.  Also, make sure the paths you set exist.  If the "
            "highscore files\r\n"
            "are OK, then the problem must lie in your user file.\r\n"
            "Just delete the QUENTAR.USR file.  This will delete your users "
            "from the game\r\n"
            "though.\r\n");
  // The remote caller gets neither the offer nor the goodbye when the bulletins end in an error.
  EXPECT_EQ(t.TakeCallerBytes(), "");
}

// A bulletin path that names another of the board's files (another node's
// configuration on line 4) never replaces it: neither bulletin is written,
// the visit ends with error 54 naming the path and the fix. An empty file
// and the door's own bulletins are replaced as ever.
TEST(Bulletins, AFileThatIsNoBulletinIsNeverReplaced) {
  // Begins with the board's name, as a configuration does, and so has nothing of a bulletin's
  // first line.
  const std::string otherNode =
      "Quiet Harbour BBS\r\nx\r\n/bbs/node1/DOOR.SYS\r\n";
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "line 5" : "line 4");
    TestDoor t;
    t.OpenRemote();
    std::string& path = plain ? t.door.config.plainBulletinPath
                              : t.door.config.ansiBulletinPath;
    path = "node1.cfg";
    t.dir.Write("node1.cfg", otherNode);
    EXPECT_EQ(Finish(t), kExitError);
    EXPECT_EQ(t.dir.Read("node1.cfg"), otherNode);
    EXPECT_FALSE(t.dir.Has(plain ? "HIGHANSI.TXT" : "HIGHPLAIN.TXT"));
    const std::string log = t.dir.Read(kErrorLogName);
    EXPECT_EQ(log.rfind("UNEXPECTED ERROR: # 54 \r\n", 0), 0u) << log;
    // The log quotes the first 24 bytes of the file with each CR and LF as a question mark. The
    // literal is broken up between the marks because two question marks followed by a slash form a
    // trigraph, which some compiler modes turn into a backslash.
    EXPECT_NE(log.find("node1.cfg, the " +
                       std::string(plain ? "plain bulletin (line 5)"
                                         : "ANSI bulletin (line 4)") +
                       ": it is no bulletin (it begins \"Quiet Harbour "
                       "BBS?"
                       "?x?"
                       "?/b\"), so it is left as it is. Fix: give "
                       "the "),
              std::string::npos)
        << log;
  }
  // The old bulletins carry an earlier date, so a file that was not replaced would fail the
  // comparison with today's text.
  for (const char* before : {"", "old"}) {
    SCOPED_TRACE(before);
    TestDoor t;
    t.OpenLocal();
    t.console.Key("N");
    if (*before != 0) {
      // The door's own bulletins of an earlier visit.
      t.dir.Write("HIGHANSI.TXT", AnsiBulletin(TopTen{}, "01-01-2026"));
      t.dir.Write("HIGHPLAIN.TXT", PlainBulletin(TopTen{}, "01-01-2026"));
    } else {
      t.dir.Write("HIGHANSI.TXT", "");
      t.dir.Write("HIGHPLAIN.TXT", "");
    }
    ASSERT_EQ(Finish(t), kExitGoodbye);
    EXPECT_EQ(t.dir.Read("HIGHPLAIN.TXT"), ExpectedPlain(EmptyRows()));
  }
}

TEST(Bulletins, TheDoorsOwnBulletinsBeginAsBulletins) {
  EXPECT_TRUE(BeginsAsABulletin(AnsiBulletin(TopTen{}, "01-01-2026")));
  EXPECT_TRUE(BeginsAsABulletin(PlainBulletin(TopTen{}, "01-01-2026")));
  // An empty file counts as a bulletin, which is what lets WriteBulletins replace one.
  EXPECT_TRUE(BeginsAsABulletin(""));
  EXPECT_FALSE(BeginsAsABulletin("Quiet Harbour BBS\r\nQUENTAR\r\n"));
  // A frame corner alone is not enough: here the blank before it is missing and QUENTAR stands on
  // the second line.
  EXPECT_FALSE(BeginsAsABulletin("\xDA\r\nQUENTAR\r\n"));
}

// A disk that fills up or fails part of the way through either bulletin:
// each bulletin is the old one or the new one, never part of one, and the
// visit ends with the code in the log, without the goodbye.
TEST(Bulletins, AWriteCutShortLeavesEachBulletinOldOrNewAndIsReported) {
  // Both old texts begin with a blank, the corner and QUENTAR on the first line, so that they pass
  // as bulletins. Otherwise the visit would end with error 54 before any byte was written, and the
  // failing disk would not be reached.
  const std::string oldAnsi =
      " \xDA QUENTAR: THE ANSI BULLETIN OF YESTERDAY\r\n";
  const std::string oldPlain =
      " \xDA QUENTAR: THE PLAIN BULLETIN OF YESTERDAY\r\n";
  auto board = [&](TestDoor& t) {
    t.OpenRemote();
    WriteUsers(t, {Player("ANN", kToday, 300, 3, 1, 1),
                   Player("BEN", kToday, 40, 2, 1, 0)});
    t.dir.Write("HIGHANSI.TXT", oldAnsi);
    t.dir.Write("HIGHPLAIN.TXT", oldPlain);
  };
  // A first run on a separate door, without a failure, gives the new texts and their lengths. The
  // cuts below are placed by these lengths, so both doors must be set up by the same lambda.
  TestDoor whole;
  board(whole);
  ASSERT_EQ(whole.Run([&] {
    WriteBulletins(FileWorkOf(whole.door), whole.door.config);
  }),
            -1);
  const std::string newAnsi = whole.dir.Read("HIGHANSI.TXT");
  const std::string newPlain = whole.dir.Read("HIGHPLAIN.TXT");
  const size_t a = newAnsi.size(), p = newPlain.size();
  for (ErrorCode code : {kErrDiskFull, kErrDeviceIo}) {
    // The byte count runs on over both files, the ANSI bulletin first. A cut below a fails inside
    // the ANSI bulletin; a cut of exactly a lets it finish and fails the plain one at its first
    // byte; a + p - 1 stops one byte short of the end of both.
    for (size_t cut :
         {size_t{0}, size_t{1}, a / 2, a - 1, a, a + 1, a + p / 2, a + p - 1}) {
      SCOPED_TRACE("code " + std::to_string(code) + " after " +
                   std::to_string(cut) + " bytes");
      TestDoor t;
      board(t);
      t.files.FailAfterBytes("HIGH", cut, code);
      ASSERT_EQ(Finish(t), kExitError);
      EXPECT_EQ(
          t.dir.Read(kErrorLogName)
              .rfind("UNEXPECTED ERROR: # " + std::to_string(code) + " \r\n",
                     0),
          0u);
      // The plain bulletin stays old at every cut, since even the largest one leaves its last byte
      // unwritten.
      EXPECT_EQ(t.dir.Read("HIGHANSI.TXT"), cut < a ? oldAnsi : newAnsi);
      EXPECT_EQ(t.dir.Read("HIGHPLAIN.TXT"), oldPlain);
      EXPECT_EQ(t.TakeCallerBytes().find("Thank you for playing"),
                std::string::npos);
    }
  }
}

// --- The offer and the goodbye --------------------------------------------

TEST(Goodbye, ColumnIsCentredOnTheTrimmedBoardNameAndNeverBelowOne) {
  struct Case {
    std::string board;
    int column;
  };
  // The columns fit 40 less half the line's length, rounded down, where the line is the name plus
  // 22 characters for "Now returning you to " and "!". BBS NAME gives 40 - 15 = 25, and the padded
  // name counts as 6 characters, so 40 - 14 = 26. Names of 56 and 57 reach 1 by themselves; from
  // 58 on the result would be 0 or less and is held at 1.
  const std::vector<Case> cases = {
      {"BBS NAME", 25},
      {"THE BOARD", 25},
      {"  MY BBS  ", 26},
      {"", 29},
      {"X", 29},
      {std::string(56, 'B'), 1},
      {std::string(57, 'B'), 1},
      {std::string(58, 'B'), 1},
      {std::string(59, 'B'), 1},
      {std::string(200, 'B'), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GoodbyeColumn(c.board), c.column) << c.board.size();
  }
}

TEST(Goodbye, NAtTheOfferClearsTwiceThenSaysGoodbye) {
  for (std::string no : {"N", "n"}) {
    TestDoor t;
    t.OpenRemote();
    t.door.config.bbsName = "BBS NAME";
    t.line.Send(no, 1);
    // Opening the door may already have cleared the console, so only the clears made during Finish
    // are counted.
    int clearsBefore = t.console.clears;
    ASSERT_EQ(Finish(t), kExitGoodbye);
    // The first clear follows the answer and the second begins the goodbye. The console must show
    // the same two, as each screen goes to both sides.
    EXPECT_EQ(t.TakeCallerBytes(),
              kOffer + kClear + kClear + Goodbye(25, "BBS NAME"));
    EXPECT_EQ(t.console.clears - clearsBefore, 2);
    EXPECT_EQ(t.console.screen.Text(5, 25, 30),
              "Thank you for playing QUENTAR!");
    EXPECT_EQ(t.console.screen.Text(7, 25, 30),
              "Now returning you to BBS NAME!");
    EXPECT_TRUE(t.line.closes > 0 || !t.line.open);
  }
}

TEST(Goodbye, YShowsTheAnsiBulletinThenAKeyThenTheGoodbye) {
  TestDoor t;
  t.OpenRemote();
  WriteUsers(t, {Player("John Smith", kToday, 42, 5, 5, 3)});
  // The y answers the offer and the x ends the wait under the bulletin. The caller must get the
  // bulletin with the very bytes that the ANSI file holds.
  t.line.Send("y", 1);
  t.line.Send("x", 2);
  ASSERT_EQ(Finish(t), kExitGoodbye);
  std::array<std::string, 10> rows = EmptyRows();
  rows[0] = Row("John Smith" + Sp(20), kToday, " 42", " 3");
  EXPECT_EQ(t.TakeCallerBytes(), kOffer + kClear + ExpectedAnsi(rows) +
                                     "\x1b[1;31m" + Sp(25) +
                                     "Press <ANY KEY> to continue..." + kClear +
                                     Goodbye(25, "THE BOARD"));
}

TEST(Goodbye, ALongBoardNameStartsAtColumnOne) {
  TestDoor t;
  t.OpenLocal();
  t.console.Key("N");
  const std::string board =
      "THE VERY LONG NAMED BULLETIN BOARD SYSTEM OF NOWHERE";
  // The 21 characters before the name and its 59 fill the row up to column 80, so the name is
  // checked from column 22 and the closing "!" is left out of the check.
  t.door.config.bbsName = board + "XXXXXXX";  // 59 characters
  ASSERT_EQ(Finish(t), kExitGoodbye);
  EXPECT_EQ(t.console.screen.Text(7, 1, 21), "Now returning you to ");
  EXPECT_EQ(t.console.screen.Text(7, 22, 59), board + "XXXXXXX");
  EXPECT_NE(t.console.out.find("\x1b[7;1H"), std::string::npos);
}

// The setUp functions are lambdas without captures, which convert to plain function pointers; each
// runs after the door is open and changes only that door.
struct SkipCase {
  const char* what;
  void (*setUp)(TestDoor&);
};

TEST(Goodbye, NoOfferWhenTheCallerIsGoneIdleOrOutOfTime) {
  const std::vector<SkipCase> cases = {
      {"carrier lost", [](TestDoor& t) { t.line.carrier = false; }},
      {"hang-up signal",
       [](TestDoor& t) { t.events.hangUpSignalAt = t.clock.mono; }},
      {"ended for inactivity",
       [](TestDoor& t) { t.door.visit.ends.endedForInactivity = true; }},
      {"ended for time",
       [](TestDoor& t) {
         // No time is left, so an enforcing check would end the visit for the time; endedForTime
         // is set with it, as ShowOutOfTime does before the goodbye runs.
         SetSecondsLeft(t.door.session, "0");
         t.door.visit.ends.endedForTime = true;
       }},
  };
  for (const SkipCase& c : cases) {
    TestDoor t;
    t.OpenRemote();
    WriteUsers(t, {Player("JOHN SMITH", kToday, 42)});
    c.setUp(t);
    ASSERT_EQ(Finish(t), kExitGoodbye) << c.what;
    EXPECT_EQ(t.console.out.find("Would you like"), std::string::npos)
        << c.what;
    // Without the offer there is no question to answer, so the end must not wait for input even
    // once.
    EXPECT_EQ(t.events.waits, 0) << c.what;
    EXPECT_NE(t.console.out.find("Now returning you to THE BOARD!"),
              std::string::npos)
        << c.what;
    // Skipping the offer does not skip the bulletins: both files are still written, with the
    // player in the ANSI one.
    EXPECT_EQ(t.dir.Read("HIGHPLAIN.TXT").substr(0, 5), " \xDA\xC4\xC4\xC4")
        << c.what;
    EXPECT_NE(t.dir.Read("HIGHANSI.TXT").find("JOHN SMITH"), std::string::npos)
        << c.what;
  }
}

// No key is queued, so the wait at the offer runs through the warning and ends the visit from
// inside the goodbye. The end that follows saves the player, writes the bulletins again and runs
// the goodbye, where endedForInactivity now keeps the offer away.
TEST(Goodbye, IdleAtTheOfferSavesAgainAndEndsWithoutASecondQuestion) {
  TestDoor t;
  t.OpenRemote();
  t.door.player = Player("JOHN SMITH", kToday, 42, 3, 3, 1);
  // The player, the copy from check-in and the record in the file are all alike, so saving again
  // has nothing to add and the games played must still be 3.
  t.door.playerAtCheckIn = t.door.player;
  WriteUsers(t, {t.door.player});
  WatchedFiles watched(t.files);
  t.door.io.files = &watched;
  ASSERT_EQ(Finish(t), kExitGoodbye);
  EXPECT_TRUE(t.door.visit.ends.endedForInactivity);
  // The warning is not blanked before the clears, because only an answered warning is.
  EXPECT_EQ(
      t.TakeCallerBytes(),
      kOffer +
          "\x1b[24;35H\x1b[0;1;5;31mINACTIVITY WARNING - PRESS A KEY NOW!" +
          kClear + kClear + Goodbye(25, "THE BOARD"));
  // Ranking, the save again, ranking again; the record is still one.
  EXPECT_EQ(watched.opens,
            (std::vector<LockMode>{LockMode::kShared, LockMode::kExclusive,
                                   LockMode::kShared}));
  ASSERT_EQ(ReadUsers(t).size(), 1u);
  EXPECT_EQ(ReadUsers(t)[0].gamesPlayed, 3);
}

}  // namespace
}  // namespace quentar::test
