/*
 * Runs the title screen, the status line and the PLAYER.DOC viewer against a fake door and checks
 * what the caller and the sysop get. A door test opens a remote session, queues keys with the
 * second at which they arrive, and hands the function under test to Run, which gives -1 when that
 * function returns and an exit status when it ends the visit. The caller's output is compared as
 * raw bytes or fed to a ScreenModel and read back by row and column. The console keeps its own
 * record: its text without the clears, a count of the clears, and a screen.
 */
#include "render/title.h"
#include "visit/screens.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

// Everything up to the first credit line. Rows 5 and 7 place their text by a relative move: the
// edge is drawn in column 20, which leaves the cursor in 21, and 5C takes it on to 26. The bold
// blue is set again only where text in another colour came between the two edges, so rows 4 and 6
// carry no colour code.
const char kTitleStart[] =
    "\x1b[0;37m\x1b[2J\r\n"
    "\x1b[2;20H\x1b[0;1;34m\xDB"
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "\xDF\xDF\xDF\xDF\xDB"
    "\x1b[3;20H\xDD\x1b[3;34H\x1b[0;36mQUENTAR   v1.2\x1b[3;61H\x1b[0;1;34m\xDE"
    "\x1b[4;20H\xDD\x1b[4;61H\xDE"
    "\x1b[5;20H\xDD\x1b[5C\x1b[0;31mA Klondike Solitairre Simulation"
    "\x1b[5;61H\x1b[0;1;34m\xDE"
    "\x1b[6;20H\xDD\x1b[6;61H\xDE"
    "\x1b[7;20H\xDD\x1b[5C";
// The bottom border has no colour code of its own: it relies on the bold blue that the right edge
// of row 11 has just set.
const char kTitleEnd[] =
    "\x1b[12;20H\xDB"
    "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
    "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
    "\xDC\xDC\xDC\xDC\xDB\r\n\r\n"
    "\x1b[15;14H\x1b[1;32mDo you wish to play 3 card draw or 1 card draw? "
    "\x1b[1;37m(3/1)";
// Ten bytes: nine of colour code and one edge character. The literal 10 in the checks below is
// this length.
const char kRightEdge[] = "\x1b[0;1;34m\xDE";

// The caller's bytes of a title screen answered with "3".
struct TitleDoor : TestDoor {
  // The name is set after OpenRemote, so that opening the session cannot replace it. The answer is
  // queued for second 1, because the title does not return until it has a valid key.
  explicit TitleDoor(const std::string& name = "JOHN SMITH") {
    OpenRemote();
    door.session.callerName = name;
    line.Send("3", 1);
  }
  // Hides the base class's Run, so the call inside has to be qualified. The status check is an
  // EXPECT, so the bytes come back even when it fails.
  std::string Run() {
    EXPECT_EQ(TestDoor::Run([&] { ShowTitleScreen(door); }), -1);
    return TakeCallerBytes();
  }
};

TEST(ShowTitleScreen, SendsTheBoxAndTheQuestion) {
  TitleDoor t;
  const std::string sent = t.Run();
  const std::string start = kTitleStart;
  const std::string end = kTitleEnd;
  // The sizes are unsigned: without this check a short output would make the subtractions below
  // wrap round.
  ASSERT_GT(sent.size(), start.size() + end.size());
  EXPECT_EQ(sent.substr(0, start.size()), start);
  EXPECT_EQ(sent.substr(sent.size() - end.size()), end);

  // Between them: the first credit line's end and rows 8 to 11, each credit
  // line ending with the frame's right edge.
  const std::string middle =
      sent.substr(start.size(), sent.size() - start.size() - end.size());
  // Row 8 is blank, so its two edges follow each other directly. The ten bytes before them must be
  // the right edge that closes row 7.
  size_t at = middle.find("\x1b[8;20H\xDD\x1b[8;61H\xDE");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(middle.substr(at - 10, 10), kRightEdge);
  // The right edge is searched from the row's own left edge onward, so that one belonging to an
  // earlier row cannot satisfy the check.
  for (int row = 9; row <= 11; ++row) {
    const std::string head = "\x1b[" + std::to_string(row) + ";20H\xDD";
    size_t h = middle.find(head);
    ASSERT_NE(h, std::string::npos) << row;
    size_t e = middle.find(kRightEdge, h);
    ASSERT_NE(e, std::string::npos) << row;
  }
  EXPECT_EQ(middle.substr(middle.size() - 10), kRightEdge);

  // Locally the same bytes, except the clear.
  EXPECT_EQ(t.console.out, "\x1b[0;37m" + sent.substr(13));
  // The 13 bytes cut off above are the colour (7), the clear (4) and the CR LF (2). The console
  // gets the colour as text and the clear as a counted operation.
  EXPECT_EQ(t.console.clears, 1);
}

// Checks the drawn result instead of the bytes: 42 columns from 20 to 61, that is two corners and
// 40 border characters. Columns 19 and 62 must stay blank on each row of the box, which catches
// text that runs through the frame.
TEST(ShowTitleScreen, BoxFillsRowsTwoToTwelveOfColumnsTwentyToSixtyOne) {
  TitleDoor t;
  ScreenModel s;
  s.Feed(t.Run());

  EXPECT_EQ(s.Text(2, 20, 42), "\xDB" + std::string(40, '\xDF') + "\xDB");
  EXPECT_EQ(s.Text(12, 20, 42), "\xDB" + std::string(40, '\xDC') + "\xDB");
  for (int row = 2; row <= 12; ++row) {
    EXPECT_EQ(s.At(row, 19).ch, ' ') << row;
    EXPECT_EQ(s.At(row, 62).ch, ' ') << row;
    for (int col : {20, 61}) {
      EXPECT_EQ(s.At(row, col).fg, 4) << row << "," << col;
      EXPECT_TRUE(s.At(row, col).bold) << row << "," << col;
    }
    // Rows 2 and 12 have corner characters in these columns, already checked with the borders.
    if (row > 2 && row < 12) {
      EXPECT_EQ(s.At(row, 20).ch, 0xDD) << row;
      EXPECT_EQ(s.At(row, 61).ch, 0xDE) << row;
    }
  }
  EXPECT_EQ(s.Trimmed(1), "");
  EXPECT_EQ(s.Trimmed(13), "");

  EXPECT_EQ(s.Text(3, 34, 14), "QUENTAR   v1.2");
  EXPECT_EQ(s.At(3, 34).fg, 6);
  EXPECT_FALSE(s.At(3, 34).bold);
  EXPECT_EQ(s.Text(5, 26, 32), "A Klondike Solitairre Simulation");
  EXPECT_EQ(s.At(5, 26).fg, 1);
  EXPECT_EQ(s.Text(5, 21, 5), "     ");

  // The credit lines: the first one from column 26, all inside the frame.
  EXPECT_EQ(s.Text(7, 21, 5), "     ");
  // Columns 26 to 60, up to the right edge. The credit rows are only required not to be blank;
  // their wording is not fixed here.
  EXPECT_NE(s.Text(7, 26, 35), std::string(35, ' '));
  for (int row : {9, 10, 11}) {
    EXPECT_NE(s.Text(row, 21, 40), std::string(40, ' ')) << row;
  }

  EXPECT_EQ(s.Trimmed(15),
            std::string(13, ' ') +
                "Do you wish to play 3 card draw or 1 card draw? (3/1)");
  EXPECT_EQ(s.At(15, 14).fg, 2);
  // The question is 48 characters long with its last blank, so from column 14 it ends in 61. The
  // (3/1) fills 62 to 66, which puts the 3 in column 63 and leaves the cursor in 67.
  EXPECT_EQ(s.At(15, 63).fg, 7);
  EXPECT_EQ(s.cursorRow(), 15);
  EXPECT_EQ(s.cursorCol(), 67);
}

// The last key is the one that must be accepted; the keys before it must be ignored.
struct DrawModeCase {
  std::vector<std::string> keys;  // one a second
  float drawCount;
};

TEST(ShowTitleScreen, WaitsForOneOrThreeOnly) {
  const DrawModeCase cases[] = {
      {{"3"}, 3},
      {{"1"}, 1},
      {{"Q", "\r", "2", "y", "3"}, 3},
      {{"q", " ", "0", "1"}, 1},
  };
  for (const DrawModeCase& c : cases) {
    TestDoor t;
    t.OpenRemote();
    // Starts from the opposite draw count, so a title screen that never stores the answer fails
    // the check.
    t.door.game.drawCount = c.drawCount == 3 ? 1 : 3;
    for (size_t i = 0; i < c.keys.size(); ++i)
      t.line.Send(c.keys[i], 1.0 + static_cast<double>(i));
    EXPECT_EQ(t.Run([&] { ShowTitleScreen(t.door); }), -1);
    EXPECT_EQ(t.door.game.drawCount, c.drawCount) << c.keys.back();
    // An empty queue proves that the wait went on to the last key. In the third case the accepted
    // 3 arrives at second 5, after four keys that must not end the wait.
    EXPECT_TRUE(t.line.input.empty()) << "returned before the last key";
  }
}

// No key comes over the line here, so the answer can only be the sysop's.
TEST(ShowTitleScreen, LocalKeyAnswersTheQuestion) {
  TestDoor t;
  t.OpenRemote();
  t.console.Key("1", 1);
  EXPECT_EQ(t.Run([&] { ShowTitleScreen(t.door); }), -1);
  EXPECT_EQ(t.door.game.drawCount, 1);
}

// The name takes 20 columns, two blanks and (LOCAL) take 9 more, so the text ends in column 29 and
// 30 to 69 stay blank.
TEST(ShowTitleScreen, StatusLineShowsNameConnectionAndMinutesLabel) {
  TitleDoor t("ABCDEFGHIJKLMNOPQRST");
  t.door.session.connectionText = "LOCAL";
  t.Run();
  const ScreenModel& s = t.console.screen;
  EXPECT_EQ(s.Text(25, 1, 29), "ABCDEFGHIJKLMNOPQRST  (LOCAL)");
  EXPECT_EQ(s.Text(25, 30, 40), std::string(40, ' '));
  EXPECT_EQ(s.Text(25, 75, 6), " min. ");
  // The whole row is black on white, including the cells that hold blanks.
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(s.At(25, col).fg, 0) << col;
    EXPECT_EQ(s.At(25, col).bg, 7) << col;
  }
  // The session checks write the minutes left into columns 70-74.
  EXPECT_EQ(s.Text(25, 70, 3), "59.");
}

// The title's own session checks leave the time limit to the key wait: a
// caller whose time is up still gets the whole title screen first.
TEST(ShowTitleScreen, TimeLimitWaitsForTheKeyWait) {
  TestDoor t;
  t.OpenRemote();
  // 200 seconds already counts as time up for an enforcing check, as the viewer's time test below
  // also shows. No key is queued, so the title can end only through its key wait.
  SetSecondsLeft(t.door.session, "200");
  EXPECT_EQ(t.Run([&] { ShowTitleScreen(t.door); }), kExitGoodbye);
  const std::string sent = t.TakeCallerBytes();
  const size_t prompt = sent.find(kTitleEnd);
  ASSERT_NE(prompt, std::string::npos);
  const std::string outOfTime = "\x1b[2J\x1b[10;7H";
  // The out-of-time screen must start right behind the question, with nothing sent in between.
  EXPECT_EQ(
      sent.substr(prompt + std::string(kTitleEnd).size(), outOfTime.size()),
      outOfTime);
}

// The carrier is gone before the title starts. The status line is still drawn, so it has to come
// before the check that ends the visit, and the box after it.
TEST(ShowTitleScreen, LostCarrierEndsTheVisitBeforeTheBox) {
  TestDoor t;
  t.OpenRemote();
  t.line.carrier = false;
  EXPECT_EQ(t.Run([&] { ShowTitleScreen(t.door); }), kExitGoodbye);
  EXPECT_EQ(t.console.out.find("\x1b[2;20H"), std::string::npos);
  EXPECT_EQ(t.console.screen.Text(25, 1, 10), "JOHN SMITH");
}

struct StatusCase {
  std::string name;
  std::string connection;
  std::string head;  // columns 1 to 75
};

// The text has 75 columns for the name and connection, then five for the label. 66 letters plus
// the nine of "  (LOCAL)" fill 75 exactly; with 67 the closing bracket is cut; a name of 100
// leaves no room for the connection at all.
TEST(StatusLineText, NeverPassesColumnEightyAndKeepsTheMinutesLabel) {
  const std::string n69(69, 'N');
  const std::string n100(100, 'N');
  const StatusCase cases[] = {
      {"", "", "  ()"},
      {"JOHN SMITH", "38400", "JOHN SMITH  (38400)"},
      {std::string(66, 'N'), "LOCAL", std::string(66, 'N') + "  (LOCAL)"},
      {std::string(67, 'N'), "LOCAL", std::string(67, 'N') + "  (LOCAL"},
      {n69, "2", n69 + "  (2)"},
      {n100, "LOCAL", std::string(75, 'N')},
      {"JO", std::string(90, '9'), "JO  (" + std::string(70, '9')},
  };
  for (const StatusCase& c : cases) {
    SessionInfo session;
    session.callerName = c.name;
    session.connectionText = c.connection;
    const std::string text = StatusLineText(session);
    ASSERT_EQ(text.size(), 80u) << c.name;
    std::string head = c.head;
    // Pads the short heads with blanks to the full 75 columns.
    head.resize(75, ' ');
    EXPECT_EQ(text.substr(0, 75), head) << c.name;
    EXPECT_EQ(text.substr(75), "min. ") << c.name;
  }
}

// The door's PLAYER.DOC, in the source tree (not found through __FILE__,
// which a build may shorten to a relative path).
std::string SourceFile(const std::string& name) {
  return std::string(QUENTAR_SOURCE_DIR) + "/" + name;
}

// Each line ends in CR LF, the last one too. A count of 0 gives an empty file.
std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

// Starts at the left margin, so 22C puts the Q in column 23, in green, and the rest follows from
// column 24 in yellow.
const char kPagePrompt[] =
    "\x1b[22C\x1b[1;32mQ\x1b[1;33m>Quit  Any other key to continue...\r\n";
// 79D returns to column 1 from wherever the cursor is on an 80-column row, and 25C then moves to
// column 26.
const char kClosingPrompt[] =
    "\x1b[0;1;31m\x1b[79D\x1b[25CPress <ANY KEY> to continue...\r\n";
// Colour first, then clear. The viewer opens with the same two codes in the opposite order, so a
// search for this string finds the page turns but not the opening.
const char kPageClear[] = "\x1b[0;37m\x1b[2J";

// Splits the caller's stream at the page clears: one screen per page.
std::vector<ScreenModel> Pages(const std::string& sent) {
  // Starts with one page, because the opening clear is not a split point. A fresh model stands for
  // each cleared screen. At the end of the stream find gives npos, and the oversized length makes
  // substr take all that is left.
  std::vector<ScreenModel> pages(1);
  size_t from = 0;
  for (;;) {
    size_t at = sent.find(kPageClear, from);
    pages.back().Feed(sent.substr(from, at - from));
    if (at == std::string::npos) break;
    pages.emplace_back();
    from = at + std::string(kPageClear).size();
  }
  return pages;
}

struct InstructionsDoor : TestDoor {
  explicit InstructionsDoor(int lines) {
    OpenRemote();
    dir.Write("PLAYER.DOC", Numbered(lines));
  }
  // Runs the viewer with a caller's key every 5 seconds.
  int Show(const std::string& keys) {
    // The first key arrives at second 5, the second at 10, and so on. A test needs one key for
    // each page prompt it passes and one for the closing prompt.
    for (size_t i = 0; i < keys.size(); ++i)
      line.Send(std::string(1, keys[i]), 5.0 * static_cast<double>(i + 1));
    return Run([&] { ShowInstructions(door); });
  }
};

TEST(ShowInstructions, ShortFileIsOnePageWithTheClosingPromptBelow) {
  InstructionsDoor t(10);
  ASSERT_EQ(t.Show("x"), -1);
  const std::string sent = t.TakeCallerBytes();
  EXPECT_EQ(sent, "\x1b[2J\x1b[0;37m" + Numbered(10) + kClosingPrompt);
  ScreenModel s;
  s.Feed(sent);
  for (int row = 1; row <= 10; ++row)
    EXPECT_EQ(s.Trimmed(row), "Line " + std::to_string(row));
  EXPECT_EQ(s.Trimmed(11),
            std::string(25, ' ') + "Press <ANY KEY> to continue...");
  EXPECT_EQ(s.At(11, 26).fg, 1);
  EXPECT_TRUE(s.At(11, 26).bold);
  EXPECT_EQ(t.console.out, "\x1b[0;37m" + Numbered(10) + kClosingPrompt);
  EXPECT_EQ(t.console.clears, 1);
}

// With no lines there is no page prompt, yet the closing prompt still waits for its key.
TEST(ShowInstructions, EmptyFileShowsOnlyTheClosingPrompt) {
  InstructionsDoor t(0);
  ASSERT_EQ(t.Show("x"), -1);
  const std::string sent = t.TakeCallerBytes();
  EXPECT_EQ(sent, std::string("\x1b[2J\x1b[0;37m") + kClosingPrompt);
  ScreenModel s;
  s.Feed(sent);
  EXPECT_EQ(s.Text(1, 26, 30), "Press <ANY KEY> to continue...");
}

// The page prompt comes as soon as 23 lines are out, before the viewer knows that the file has
// ended. So 23 lines take two keys and two clears, and the closing prompt stands alone on the
// second screen.
TEST(ShowInstructions, ExactPageThenClosingPromptOnAClearedScreen) {
  InstructionsDoor t(23);
  ASSERT_EQ(t.Show("xx"), -1);
  const std::string sent = t.TakeCallerBytes();
  EXPECT_EQ(sent, "\x1b[2J\x1b[0;37m" + Numbered(23) + kPagePrompt +
                      kPageClear + kClosingPrompt);
  std::vector<ScreenModel> pages = Pages(sent);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].Trimmed(23), "Line 23");
  EXPECT_EQ(pages[0].Trimmed(24),
            std::string(22, ' ') + "Q>Quit  Any other key to continue...");
  EXPECT_EQ(pages[0].At(24, 23).fg, 2);
  EXPECT_EQ(pages[0].At(24, 24).fg, 3);
  EXPECT_EQ(pages[1].Text(1, 26, 30), "Press <ANY KEY> to continue...");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(pages[1].Trimmed(row), "");
  EXPECT_EQ(t.console.clears, 2);
}

// 50 lines make pages of 23, 23 and 4. Two page prompts and the closing prompt use up the three
// keys, and the last prompt lands on row 5.
TEST(ShowInstructions, LongFileShowsPagesOfTwentyThreeLines) {
  InstructionsDoor t(50);
  ASSERT_EQ(t.Show("xyz"), -1);
  std::vector<ScreenModel> pages = Pages(t.TakeCallerBytes());
  ASSERT_EQ(pages.size(), 3u);
  const int firstLine[] = {1, 24, 47};
  const int count[] = {23, 23, 4};
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < count[p]; ++i) {
      EXPECT_EQ(pages[p].Trimmed(i + 1),
                "Line " + std::to_string(firstLine[p] + i));
    }
  }
  EXPECT_NE(pages[1].Trimmed(24).find("Q>Quit"), std::string::npos);
  EXPECT_NE(pages[2].Trimmed(5).find("Press <ANY KEY>"), std::string::npos);
  EXPECT_EQ(pages[2].Trimmed(6), "");
  EXPECT_EQ(t.console.clears, 3);
  // The local screen ends like the caller's.
  EXPECT_EQ(t.console.screen.Trimmed(4), "Line 50");
  EXPECT_NE(t.console.screen.Trimmed(5).find("Press <ANY KEY>"),
            std::string::npos);
}

// The console's text area has 24 rows: the page's 23 lines and its prompt
// fill it without scrolling the first line away, as they fill the caller's.
TEST(ShowInstructions, TheSysopSeesEveryLineOfAFullPage) {
  InstructionsDoor t(50);
  ASSERT_EQ(t.Show("Q"), -1);
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(t.console.screen.Trimmed(row), "Line " + std::to_string(row));
  }
  EXPECT_EQ(t.console.screen.Trimmed(24),
            std::string(22, ' ') + "Q>Quit  Any other key to continue...");
  EXPECT_EQ(t.TakeCallerBytes(),
            "\x1b[2J\x1b[0;37m" + Numbered(23) + kPagePrompt);
}

TEST(ShowInstructions, QuitAtAPagePromptReturnsAtOnce) {
  for (const char* key : {"Q", "q"}) {
    InstructionsDoor t(50);
    ASSERT_EQ(t.Show(key), -1);
    EXPECT_EQ(t.TakeCallerBytes(),
              "\x1b[2J\x1b[0;37m" + Numbered(23) + kPagePrompt)
        << key;
    EXPECT_EQ(t.console.clears, 1);
  }
  // Q on the second page as well.
  InstructionsDoor t(50);
  ASSERT_EQ(t.Show("xQ"), -1);
  const std::string sent = t.TakeCallerBytes();
  // The last page prompt must be the very end of the stream: no clear and no closing prompt after
  // Q.
  EXPECT_EQ(sent.size() - sent.rfind(kPagePrompt),
            std::string(kPagePrompt).size());
  EXPECT_EQ(sent.find("Press <ANY KEY>"), std::string::npos);
}

TEST(ShowInstructions, LocalSpecialKeyTurnsThePage) {
  InstructionsDoor t(30);
  // A special key is two bytes starting with a zero. The explicit length is needed, since a plain
  // literal would stop at that zero and give an empty string.
  t.console.Key(std::string("\0G", 2), 5);
  t.console.Key("x", 10);
  ASSERT_EQ(t.Run([&] { ShowInstructions(t.door); }), -1);
  std::vector<ScreenModel> pages = Pages(t.TakeCallerBytes());
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].Trimmed(7), "Line 30");
}

TEST(ShowInstructions, MissingFileEndsTheDoorWithTheInstructionsLog) {
  TestDoor t;
  t.OpenRemote();
  EXPECT_EQ(t.Run([&] { ShowInstructions(t.door); }), kExitError);
  // The log must begin with exactly these bytes, so any change of wording in the door has to be
  // made here too.
  const std::string advice =
      "UNEXPECTED ERROR: # 53 \r\n"
      "Error occured while reading the PLAYER.DOC file!\r\n"
      "Make sure it still exists.  If not, get a new one from the "
      "compressed\r\n"
      "package of the game.\r\n";
  const std::string log = t.dir.Read("QUENTAR.ERR");
  EXPECT_EQ(log.substr(0, advice.size()), advice);
  // Then what failed, on which path.
  EXPECT_NE(log.find("PLAYER.DOC: ", advice.size()), std::string::npos) << log;
  // The caller sees the cleared screen and nothing of the error.
  EXPECT_EQ(t.TakeCallerBytes(), "\x1b[2J\x1b[0;37m");
  // The sysop does get the error on the console.
  EXPECT_NE(t.console.out.find("UNEXPECTED ERROR: # 53 "), std::string::npos);
}

// Every line shown runs an enforcing session check.
TEST(ShowInstructions, TimeUpEndsTheVisitAfterTheFirstLine) {
  InstructionsDoor t(10);
  SetSecondsLeft(t.door.session, "200");
  EXPECT_EQ(t.Show("x"), kExitGoodbye);
  const std::string sent = t.TakeCallerBytes();
  const std::string start = "\x1b[2J\x1b[0;37mLine 1\r\n\x1b[2J\x1b[10;7H";
  EXPECT_EQ(sent.substr(0, start.size()), start);
  EXPECT_EQ(sent.find("Line 2"), std::string::npos);
}

struct ReadFailureCase {
  ErrorCode code;
  int status;  // -1: retried, then shown
};

// Codes 70 and 55 must be waited out: the file is then shown to its last line and no error log
// appears. The other three must end the door at once with the log.
TEST(ShowInstructions, SharingConflictsAreRetriedOtherErrorsEndTheDoor) {
  const ReadFailureCase cases[] = {
      {70, -1}, {55, -1}, {75, kExitError}, {57, kExitError}, {62, kExitError},
  };
  for (const ReadFailureCase& c : cases) {
    InstructionsDoor t(3);
    t.files.Fail("PLAYER.DOC", c.code, 2);
    EXPECT_EQ(t.Show("x"), c.status) << c.code;
    if (c.status == -1) {
      EXPECT_NE(t.TakeCallerBytes().find("Line 3\r\n"), std::string::npos);
      EXPECT_FALSE(t.dir.Has("QUENTAR.ERR"));
    } else {
      // 25 bytes is the whole first line: 20 up to the number, two digits, then a blank and CR LF.
      // A code with one or three digits would need another length.
      EXPECT_EQ(t.dir.Read("QUENTAR.ERR").substr(0, 25),
                "UNEXPECTED ERROR: # " + std::to_string(c.code) + " \r\n")
          << c.code;
    }
  }
}

// The door's own PLAYER.DOC: CR LF lines of at most 79 printable
// characters, long enough for more than one page, and shown by the viewer.
TEST(PlayerDoc, FitsTheScreenAndFillsMoreThanOnePage) {
  // Binary mode keeps CR LF as it is in the file; text mode may turn it into a bare LF on Windows.
  std::ifstream in(SourceFile("PLAYER.DOC"), std::ios::binary);
  ASSERT_TRUE(in) << SourceFile("PLAYER.DOC");
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");

  int lines = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    ++lines;
    EXPECT_LE(line.size(), 79u) << "line " << lines << ": " << line;
    // Unsigned, so that bytes from 128 up count as printable. As signed characters they would be
    // negative and fail the test for 32.
    for (unsigned char ch : line) {
      EXPECT_TRUE(ch >= 32 && ch != 127) << "line " << lines;
    }
    start = end + 2;
  }
  EXPECT_GT(lines, kPageLines);

  TestDoor t;
  t.OpenRemote();
  t.dir.Write("PLAYER.DOC", text);
  // Ten keys cover nine page prompts and the closing prompt, so PLAYER.DOC may grow to 229 lines
  // before this test needs more. Keys left over do no harm.
  for (int i = 1; i <= 10; ++i) t.line.Send("x", 5.0 * i);
  ASSERT_EQ(t.Run([&] { ShowInstructions(t.door); }), -1);
  const std::string sent = t.TakeCallerBytes();
  EXPECT_NE(sent.find(kPagePrompt), std::string::npos);
  EXPECT_NE(sent.find(kClosingPrompt), std::string::npos);
}

}  // namespace
}  // namespace quentar::test
