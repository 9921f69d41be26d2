// Start-up refusals of the real program: what the sysop, the caller and the
// board's log see, the exit status, and that nothing is saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>

#include "tests/e2e/visit_support.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

bool HoldsCaller(const std::string& userFile, const std::string& name) {
  for (const StoredRecord& r : DecodeUserFile(userFile))
    if (r.name.compare(0, name.size(), name) == 0) return true;
  return false;
}

// True when some row of the console's text area holds exactly `line`.
bool OnItsOwnRow(const std::string& cp437, const std::string& line) {
  ScreenModel screen(ScreenModel::Mode::kTerminal);
  screen.Feed(cp437);
  for (int row = 1; row <= 24; ++row)
    if (screen.Trimmed(row) == line) return true;
  return false;
}

class AnsiRefusal : public DoorTest {};

TEST_F(AnsiRefusal, CallerGetsTheBareMessageAndNothingIsSaved) {
  ConfigFile config;
  DoorSys drop;
  drop.graphics = "NG";
  WriteFiles(config, drop.Text());
  Launch({});
  int status = door.Wait(10);
  ASSERT_EQ(status, 1) << DescribeStatus(status);

  EXPECT_EQ(door.caller(), "This game requires ANSI!");
  EXPECT_NE(door.ConsoleCp437().find("This game requires ANSI!\r\n"),
            std::string::npos);
  EXPECT_TRUE(OnItsOwnRow(door.ConsoleCp437(), "This game requires ANSI!"));
  EXPECT_FALSE(HoldsCaller(dir.Read("QUENTAR.USR"), drop.name));
  EXPECT_FALSE(dir.Has(config.ansiBulletin));
  EXPECT_FALSE(dir.Has(config.plainBulletin));
}

TEST_F(AnsiRefusal, WithoutAConsoleTheMessageReachesStandardError) {
  DoorSys drop;
  drop.graphics = "7E";
  WriteFiles(ConfigFile(), drop.Text());
  LaunchOptions options;
  options.console = false;
  Launch(options);
  int status = door.Wait(10);
  ASSERT_EQ(status, 1) << DescribeStatus(status);
  EXPECT_EQ(door.caller(), "This game requires ANSI!");
  EXPECT_NE(door.errors().find("This game requires ANSI!"), std::string::npos)
      << "standard error: " << door.errors();
}

// The board's driver asked for and not there: standard input and output
// that are not a line to a caller, or a FOSSIL port of 0.
struct AbsentDriver {
  const char* what;
  Stdio stdio;
  const char* port;
};
// Test names in listings show the case, not its bytes.
void PrintTo(const AbsentDriver& c, std::ostream* os) { *os << c.what; }

class FossilAbsent : public DoorTest,
                     public ::testing::WithParamInterface<AbsentDriver> {};

TEST_P(FossilAbsent, RefusesAfterAPauseWithoutSaving) {
  ConfigFile config;
  config.port = GetParam().port;
  DoorSys drop;
  WriteFiles(config, drop.Text());
  LaunchOptions options;
  options.stdio = GetParam().stdio;
  Launch(options);
  int status = door.Wait(15);
  ASSERT_EQ(status, 1) << DescribeStatus(status);

  EXPECT_NE(door.ConsoleCp437().find("Fossil driver not present.\r\n"),
            std::string::npos)
      << door.ConsoleCp437();
  // The refusal pauses about five seconds before the door ends.
  EXPECT_GE(door.secondsToExit(), 4.5);
  EXPECT_LE(door.secondsToExit(), 8.0);
  EXPECT_EQ(door.caller(), "");
  EXPECT_FALSE(HoldsCaller(dir.Read("QUENTAR.USR"), drop.name));
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, FossilAbsent,
    ::testing::Values(AbsentDriver{"DevNull", Stdio::kDevNull, "1"},
                      AbsentDriver{"PortZero", Stdio::kSocket, "0"}),
    [](const auto& info) { return std::string(info.param.what); });

class ErrorLog : public DoorTest {};

TEST_F(ErrorLog, ElevenLineConfigurationEndsWithCode62) {
  ConfigFile config;
  dir.Write("quentar.cfg", config.Text(11));
  dir.Write("DOOR.SYS", DoorSys().Text());
  Launch({});
  int status = door.Wait(10);
  ASSERT_EQ(status, 2) << DescribeStatus(status);

  EXPECT_EQ(dir.Read("QUENTAR.ERR"),
            "UNEXPECTED ERROR: # 62 \r\n"
            "Error occured while reading your config file!\r\n"
            "Make sure your config file has 12 lines (at least) and\r\n"
            "it is setup properly.\r\n"
            "reading quentar.cfg: 11 lines, 12 needed\r\n");
  EXPECT_NE(door.ConsoleCp437().find("UNEXPECTED ERROR: # 62"),
            std::string::npos);
  EXPECT_EQ(door.caller(), "");
}

TEST_F(ErrorLog, AnEarlierLogIsReplaced) {
  dir.Write("QUENTAR.ERR", std::string(500, 'x'));
  dir.Write("quentar.cfg", ConfigFile().Text(3));
  Launch({});
  int status = door.Wait(10);
  ASSERT_EQ(status, 2) << DescribeStatus(status);
  EXPECT_EQ(dir.Read("QUENTAR.ERR").rfind("UNEXPECTED ERROR: # 62 \r\n", 0),
            0u);
  EXPECT_EQ(dir.Read("QUENTAR.ERR").find('x'), std::string::npos);
}

// Refusals before any line to the caller is open. With a console they are
// shown there; with no controlling terminal they go to standard error, where
// the board's log keeps them.
struct Refusal {
  const char* what;
  std::vector<std::string> args;
  int configLines;           // lines of quentar.cfg written; 0 = none
  const char* dropfileName;  // configuration line 3
  bool writeDropfile;
  int status;
  const char* message;
};
// Test names in listings show the case, not its bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class StartupRefusal
    : public DoorTest,
      public ::testing::WithParamInterface<std::tuple<Refusal, bool>> {};

TEST_P(StartupRefusal, IsReportedAndEndsWithItsStatus) {
  const Refusal& r = std::get<0>(GetParam());
  bool console = std::get<1>(GetParam());
  ConfigFile config;
  config.dropfile = r.dropfileName;
  if (r.configLines > 0) dir.Write("quentar.cfg", config.Text(r.configLines));
  if (r.writeDropfile) dir.Write(r.dropfileName, DoorSys().Text());
  LaunchOptions options;
  options.console = console;
  Launch(options, r.args);
  int status = door.Wait(10);
  ASSERT_EQ(status, r.status) << DescribeStatus(status);

  if (console) {
    EXPECT_NE(door.ConsoleCp437().find(r.message), std::string::npos)
        << door.ConsoleCp437();
  } else {
    EXPECT_NE(door.errors().find(r.message), std::string::npos)
        << "standard error: " << door.errors();
  }
  EXPECT_EQ(door.caller(), "");
}

// clang-format off
const Refusal kRefusals[] = {
    // what, arguments, configuration lines, dropfile, written?, status,
    // the message
    {"NoArgument", {}, 0, "DOOR.SYS", true, 1,
     "You must specify a configuration file!"},
    {"NoSuchConfiguration", {"missing.cfg"}, 12, "DOOR.SYS", true, 1,
     "Your configuration file does not exist!"},
    // "/L" alone is taken as the configuration's path.
    {"SwitchAlone", {"/L"}, 12, "DOOR.SYS", true, 1,
     "Your configuration file does not exist!"},
    {"MissingDropfile", {"quentar.cfg"}, 12, "DOOR.SYS", false, 1,
     "Your BBS dropfile is missing"},
    {"UnsupportedDropfile", {"quentar.cfg"}, 12, "DOORFILE.SR", true, 1,
     "Your BBS dropfile type is not supported by this game."},
    {"ElevenLineConfiguration", {"quentar.cfg"}, 11, "DOOR.SYS", true, 2,
     "UNEXPECTED ERROR: # 62"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Refusals, StartupRefusal,
                         ::testing::Combine(::testing::ValuesIn(kRefusals),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) +
                                  (std::get<1>(info.param) ? "_Console"
                                                           : "_NoConsole");
                         });

// Boards that run the door on a pseudo-terminal make it the door's own
// terminal too. A refusal must not be written there, to the caller: it goes
// to standard error, where the board's log keeps it, and to the visit log.
class RefusalOnTheCallersTerminal : public DoorTest {};

TEST_F(RefusalOnTheCallersTerminal, GoesToStandardErrorAndTheVisitLog) {
  dir.Write("quentar.cfg", ConfigFile().Text());
  LaunchOptions options;
  options.stdio = Stdio::kPty;
  options.callerIsControllingTerminal = true;
  Launch(options, {"quentar.cfg"});
  int status = door.Wait(10);
  ASSERT_EQ(status, 1) << DescribeStatus(status);
  EXPECT_EQ(door.caller().find("dropfile"), std::string::npos)
      << "the caller got: " << door.caller();
  EXPECT_NE(door.errors().find("Your BBS dropfile is missing"),
            std::string::npos)
      << "standard error: " << door.errors();
  // What was looked for follows the refusal's text, there and in the log,
  // whose line names the node (here the configuration) and no caller yet.
  const std::string lookedFor =
      "QUENTAR looked for the dropfile (configuration line 3) at " +
      dir.path() + "/DOOR.SYS: No such file or directory";
  EXPECT_NE(door.errors().find(lookedFor), std::string::npos) << door.errors();
  const std::string log = dir.Read("QUENTAR.LOG");
  EXPECT_NE(log.find(" [quentar.cfg] caller not known yet 0.0 min, 0 dealt, "
                     "0 won: refused: Your BBS dropfile is missing / " +
                     lookedFor + "\n"),
            std::string::npos)
      << log;
}

// A board that stops reading the moment the door exits, and looks at its
// output only every 0.1 s meanwhile, as WWIV 5 and Envy read their
// pseudo-terminal and Synchronet a door's standard error: every exit waits
// until what it wrote there has been read.
class BoardStopsReadingAtExit : public DoorTest {
 protected:
  LaunchOptions OnTheCallersTerminal() {
    LaunchOptions options;
    options.stdio = Stdio::kPty;
    options.callerIsControllingTerminal = true;
    options.boardReadsEvery = 0.1;
    return options;
  }
};

TEST_F(BoardStopsReadingAtExit, AnEarlyErrorReachesTheCallersTerminalWhole) {
  dir.Write("quentar.cfg", ConfigFile().Text(5));
  Launch(OnTheCallersTerminal());
  int status = door.Wait(10);
  ASSERT_EQ(status, 2) << DescribeStatus(status);
  // The whole of it, to the console's closing line end: no stray part of
  // an escape sequence left for the board's next screen.
  const std::string seen = door.caller();
  EXPECT_NE(seen.find("UNEXPECTED ERROR: # 62"), std::string::npos) << seen;
  EXPECT_NE(seen.find("reading quentar.cfg: 5 lines, 12 needed"),
            std::string::npos)
      << seen;
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.substr(seen.size() - 2), "\r\n") << seen;
}

TEST_F(BoardStopsReadingAtExit, ARefusalReachesTerminalAndLogWhole) {
  Launch(OnTheCallersTerminal(), {"missing.cfg"});
  int status = door.Wait(10);
  ASSERT_EQ(status, 1) << DescribeStatus(status);
  const std::string lookedFor =
      "QUENTAR looked for it at " + dir.path() + "/missing.cfg";
  // Both lines on the terminal and both in the board's log.
  for (const std::string& seen : {door.caller(), door.errors()}) {
    EXPECT_NE(seen.find("Your configuration file does not exist!"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find(lookedFor), std::string::npos) << seen;
  }
}

TEST_F(BoardStopsReadingAtExit, AnErrorReportOnStandardErrorIsReadWhole) {
  // No console, and an error log that cannot be written: the whole report
  // goes to standard error, a pipe to the board's log.
  dir.Write("quentar.cfg", ConfigFile().Text(11));
  ASSERT_EQ(mkdir((dir.path() + "/QUENTAR.ERR").c_str(), 0755), 0);
  LaunchOptions options;
  options.console = false;
  options.boardReadsEvery = 0.1;
  Launch(options);
  int status = door.Wait(10);
  ASSERT_EQ(status, 2) << DescribeStatus(status);
  const std::string& log = door.errors();
  EXPECT_NE(log.find("The error log could not be written"), std::string::npos)
      << log;
  const std::string last = "reading quentar.cfg: 11 lines, 12 needed\r\n";
  ASSERT_GE(log.size(), last.size()) << log;
  EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
}

}  // namespace
}  // namespace quentar::test
