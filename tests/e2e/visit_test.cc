// Whole visits of the real program over every kind of line a board gives the
// door, and a local visit from the sysop's keyboard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "tests/e2e/visit_support.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

constexpr size_t kNotFound = std::string::npos;

// The first bytes every caller receives: the colour reset, the clear with
// its line end, then the top of the title box (a full block, forty upper
// half blocks, a full block).
std::string TitleStart() {
  return "\x1b[0;37m\x1b[2J\r\n\x1b[2;20H\x1b[0;1;34m\xdb" +
         std::string(40, '\xdf') + "\xdb";
}

// The goodbye after two clears, as the caller receives it: the board's name
// "Quiet Harbour BBS" has 17 characters, so its line starts in column
// 29 - 8 = 21.
const std::string kGoodbyeTail =
    "\x1b[0m\x1b[2J\x1b[0m\x1b[2J"
    "\x1b[5;25H\x1b[1;35mThank you for playing \x1b[32mQUENTAR!"
    "\x1b[7;21H\x1b[36mNow returning you to Quiet Harbour BBS!";

// One row of the plain bulletin for a listed player or an empty place.
std::string PlainRow(const std::string& label, const std::string& name,
                     const std::string& date, const std::string& score,
                     const std::string& won) {
  return " \xb3" + label + Pad(name, 30) + "  " + date + std::string(7, ' ') +
         Pad(score, 11) + Pad(won, 10) + "\xb3";
}

void ExpectBulletinsList(const TempDir& dir, const ConfigFile& config,
                         const std::string& name) {
  std::string plain = dir.Read(config.plainBulletin);
  std::vector<std::string> lines = SplitCrLf(plain);
  ASSERT_EQ(lines.size(), 19u) << plain;
  EXPECT_EQ(plain.substr(plain.size() - 2), "\r\n");
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 78u) << line;
  EXPECT_EQ(lines[4], " \xb3" + std::string(26, ' ') + "UPDATED ON: " +
                          TodayText() + std::string(27, ' ') + "\xb3");
  EXPECT_EQ(lines[8], PlainRow("  1  ", name, TodayText(), " 0", " 0"));
  EXPECT_EQ(lines[9], PlainRow("  2  ", "NONE", "NEVER     ", " 0", " 0"));
  EXPECT_EQ(lines[17], PlainRow(" 10  ", "NONE", "NEVER     ", " 0", " 0"));

  std::string ansi = dir.Read(config.ansiBulletin);
  std::vector<std::string> ansiLines = SplitCrLf(ansi);
  ASSERT_EQ(ansiLines.size(), 19u) << ansi;
  EXPECT_EQ(ansiLines[0].rfind(" \x1b[0;1;33m\xda", 0), 0u) << ansiLines[0];
  std::string rowText = Pad(name, 30) + "  " + TodayText() +
                        std::string(7, ' ') + Pad(" 0", 11) + Pad(" 0", 10);
  EXPECT_EQ(ansiLines[8], " \xb3  \x1b[1;34m1  " + rowText + "\x1b[1;33m\xb3");
}

void ExpectOneRecord(const TempDir& dir, const std::string& name,
                     int gamesPlayed) {
  std::string bytes = dir.Read("QUENTAR.USR");
  ASSERT_EQ(bytes.size(), 75u);
  StoredRecord r = DecodeUserFile(bytes)[0];
  EXPECT_EQ(r.name, Pad(name, 50));
  EXPECT_EQ(r.lastPlayed, TodayText());
  EXPECT_EQ(r.gamesPlayed, gamesPlayed);
  EXPECT_EQ(r.playsToday, gamesPlayed);
  EXPECT_EQ(r.totalScore, 0);
  EXPECT_EQ(r.gamesWon, 0);
  EXPECT_EQ(r.purged, 'N');
}

// The board as dealt, for a new player in three-card draw.
void ExpectFreshBoard(const ScreenModel& s) {
  EXPECT_EQ(s.Text(1, 13, 1), "0");
  EXPECT_EQ(s.Text(1, 34, 1), "1");
  EXPECT_EQ(s.Text(1, 76, 1), "7");
  EXPECT_EQ(s.Text(7, 2, 17),
            "\xda\xc4GAMES\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf");
  EXPECT_EQ(s.Text(8, 2, 17), "\xb3Played:      1 \xb3");
  EXPECT_EQ(s.Text(9, 2, 17), "\xb3Won:         0 \xb3");
  EXPECT_EQ(s.Text(12, 2, 17), "\xb3This Game:   0 \xb3");
  EXPECT_EQ(s.Text(13, 2, 17), "\xb3Total:       0 \xb3");
  EXPECT_EQ(s.Text(17, 3, 4), "(24)");
  EXPECT_EQ(s.Text(17, 20, 4), "(0) ");
  EXPECT_EQ(s.Text(21, 8, 13), "QUENTAR  v1.2");
  EXPECT_EQ(s.At(21, 8).fg, 5);
  EXPECT_TRUE(s.At(21, 8).bold);
  EXPECT_EQ(s.Text(24, 2, 27), " SPACE/ENTER = Draw Card(s)");
  EXPECT_EQ(s.At(24, 17).fg, 3);
  EXPECT_EQ(s.Text(22, 2, 40),
            "I = Instructions  # = Move Card" + std::string(9, ' '));
  EXPECT_EQ(s.Trimmed(25), "");  // row 25 is the sysop's alone
}

struct LineKind {
  const char* what;
  Stdio stdio;
  bool device;
  bool callerIsConsole;  // the caller's tty is the controlling terminal
  bool console;          // a console pty as the controlling terminal
};
// Test names in listings show the case, not its bytes.
void PrintTo(const LineKind& c, std::ostream* os) { *os << c.what; }

class FullVisit : public DoorTest,
                  public ::testing::WithParamInterface<LineKind> {};

TEST_P(FullVisit, TitleBoardQuitAndGoodbye) {
  const LineKind& kind = GetParam();
  LaunchOptions options;
  options.stdio = kind.stdio;
  options.devicePty = kind.device;
  options.console = kind.console;
  options.callerIsControllingTerminal = kind.callerIsConsole;
  Prepare(options);
  ConfigFile config;
  if (kind.device) {
    config.useFossil = "N";
    config.port = door.devicePath();
  }
  DoorSys drop;
  WriteFiles(config, drop.Text());
  Start({"quentar.cfg"});

  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << "caller so far: " << door.caller()
                           << "\nstandard error: " << door.errors();
  // Raw bytes on every line: no CR added before the LF, nothing echoed.
  EXPECT_EQ(door.caller().substr(0, TitleStart().size()), TitleStart());

  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound) << "no board after 3";
  ScreenModel callerScreen;
  callerScreen.Feed(door.caller().substr(0, at));
  ExpectFreshBoard(callerScreen);

  if (options.console) {
    door.Pause(0.1);
    ScreenModel local(ScreenModel::Mode::kTerminal);
    local.Feed(door.ConsoleCp437());
    for (int row = 1; row <= 24; ++row)
      EXPECT_EQ(local.Row(row), callerScreen.Row(row)) << "row " << row;
    // The sysop's status line: name, connection, minutes left (1800 s).
    std::string status = local.Row(25);
    EXPECT_EQ(status.substr(0, 22), "Ada Lovelace  (38400) ");
    EXPECT_EQ(status.substr(75, 4), "min.");
    double minutes = std::atof(status.substr(69, 5).c_str());
    EXPECT_GT(minutes, 29.0) << status;
    EXPECT_LE(minutes, 30.0) << status;
    EXPECT_EQ(local.At(25, 1).fg, 0);
    EXPECT_EQ(local.At(25, 1).bg, 7);
    EXPECT_NE(door.consoleUtf8().find("\x1b[1;24r"), kNotFound)
        << "rows 1-24 were never made the text area";
  }

  at = Answer("Q", kPlayAgain, at);
  ASSERT_NE(at, kNotFound) << "no play-again question after Q";
  at = Answer("N", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound) << "no high-score offer after N";
  door.Pause(0.05);
  door.SendCaller("n");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);

  const std::string& caller = door.caller();
  ASSERT_GE(caller.size(), kGoodbyeTail.size());
  EXPECT_EQ(caller.substr(caller.size() - kGoodbyeTail.size()), kGoodbyeTail);
  // The title went out once: a console on the caller's own line would double
  // every screen.
  EXPECT_EQ(caller.find(kTitleQuestion), caller.rfind(kTitleQuestion));
  for (const char* local : {"\x1b[s", "\x1b[u", "min."})
    EXPECT_EQ(caller.find(local), kNotFound) << "the caller got " << local;
  if (options.console) {
    EXPECT_NE(door.ConsoleCp437().find("Thank you for playing"), kNotFound);
  }

  ExpectOneRecord(dir, drop.name, 1);
  ExpectBulletinsList(dir, config, drop.name);

  termios now{};
  if (kind.stdio == Stdio::kPty || kind.device) {
    ASSERT_TRUE(door.CallerSettings(now));
    EXPECT_EQ(TermiosDifference(door.callerSettingsAtStart(), now), "")
        << "the caller's line settings were not restored";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FullVisit,
    // clang-format off
    ::testing::Values(
        // what, standard input and output, device?, caller's tty is the
        // controlling terminal?, console?
        LineKind{"SocketPair", Stdio::kSocket, false, false, true},
        LineKind{"CookedPtyOnStdio", Stdio::kPty, false, false, true},
        LineKind{"PipePair", Stdio::kPipes, false, false, true},
        LineKind{"PtyDevice", Stdio::kDevNull, true, false, true},
        LineKind{"SocketWithoutConsole", Stdio::kSocket, false, false, false},
        LineKind{"CallersTtyIsTheTerminal", Stdio::kPty, false, true, false},
        // A board on a serial line (a getty) whose tty the door is also told
        // to open directly.
        LineKind{"DeviceIsTheTerminal", Stdio::kDevNull, true, true, false}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.what); });

// Files copied from a case-blind system keep whatever case they had: the
// dropfile and the instructions are found under another letter case.
class CaseBlindFiles : public DoorTest {};

TEST_F(CaseBlindFiles, LowerCaseDropfileAndInstructions) {
  ConfigFile config;  // names DOOR.SYS
  dir.Write("quentar.cfg", config.Text());
  dir.Write("door.sys", DoorSys().Text());
  dir.Write("player.doc", "How to play\r\nSecond line\r\n");
  Launch({});
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.ConsoleCp437() << door.errors();
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);

  const std::string end =
      "\x1b[0;1;31m\x1b[79D\x1b[25CPress <ANY KEY> to continue...\r\n";
  at = Answer("i", end, at);
  ASSERT_NE(at, kNotFound) << "no instructions after i";
  EXPECT_NE(door.caller().find(
                "\x1b[2J\x1b[0;37mHow to play\r\nSecond line\r\n" + end),
            kNotFound);
  at = Answer("x", kBoardEnd, at);
  ASSERT_NE(at, kNotFound) << "the board was not drawn again";
  door.HangUpCaller();
  int status = door.Wait(10);
  EXPECT_EQ(status, 0) << DescribeStatus(status);
  EXPECT_FALSE(dir.Has("QUENTAR.ERR"));
}

class LocalVisit : public DoorTest {};

TEST_F(LocalVisit, NameFromTheKeyboardOneCardDrawAndGoodbye) {
  ConfigFile config;
  config.dropfile = "NOWHERE.DIR/DOOR.SYS";  // a local visit reads none
  WriteFiles(config, "");
  LaunchOptions options;
  options.stdio = Stdio::kDevNull;
  Launch(options, {"quentar.cfg", "/l"});

  size_t at = door.WaitForConsole("Enter Your Name:", 10);
  ASSERT_NE(at, kNotFound) << door.ConsoleCp437() << door.errors();
  door.Pause(0.05);
  door.TypeConsole("Grace Hopper\r");
  at = door.WaitForConsole("Grace Hopper does not appear in the user file!", 10,
                           at);
  ASSERT_NE(at, kNotFound) << door.ConsoleCp437();
  at = door.WaitForConsole("Use this name? (Y/N)", 10, at);
  ASSERT_NE(at, kNotFound);
  at = AnswerLocally("Y", kTitleQuestion, at);
  ASSERT_NE(at, kNotFound) << "no title after Y";
  at = AnswerLocally("1", kBoardEnd, at);
  ASSERT_NE(at, kNotFound) << "no board after 1";
  ScreenModel local(ScreenModel::Mode::kTerminal);
  local.Feed(door.ConsoleCp437());
  EXPECT_EQ(local.Row(25).substr(0, 22), "Grace Hopper  (LOCAL) ");
  EXPECT_EQ(local.Text(17, 3, 4), "(24)");

  // One card per draw: the stock goes down by one.
  at = AnswerLocally(" ", "\x1b[17;3H(\x1b[31m23\x1b[34m)", at);
  ASSERT_NE(at, kNotFound) << "the stock count did not fall to 23";
  at = AnswerLocally("q", kPlayAgain, at);
  ASSERT_NE(at, kNotFound);
  at = AnswerLocally("n", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound);
  door.Pause(0.05);
  door.TypeConsole("N");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);

  EXPECT_NE(door.ConsoleCp437().find("Thank you for playing \x1b[32mQUENTAR!"),
            kNotFound);
  EXPECT_EQ(door.caller(), "");
  ExpectOneRecord(dir, "Grace Hopper", 1);
  ExpectBulletinsList(dir, config, "Grace Hopper");
}

TEST_F(LocalVisit, EmptyNameEndsWithoutSaving) {
  WriteFiles(ConfigFile(), "");
  LaunchOptions options;
  options.stdio = Stdio::kDevNull;
  Launch(options, {"quentar.cfg", "/L"});
  ASSERT_NE(door.WaitForConsole("Enter Your Name:", 10), kNotFound);
  door.Pause(0.05);
  door.TypeConsole("\r");
  int status = door.Wait(10);
  ASSERT_EQ(status, 1) << DescribeStatus(status);
  EXPECT_EQ(DecodeUserFile(dir.Read("QUENTAR.USR")).size(), 0u);
  EXPECT_FALSE(dir.Has("QUENTAR.ASC"));
}

}  // namespace
}  // namespace quentar::test
