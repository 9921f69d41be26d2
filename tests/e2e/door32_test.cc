// Boards of today: DOOR32.SYS, the caller's telnet connection handed over
// as an inherited descriptor, and callers on UTF-8 terminals.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/cp437.h"
#include "tests/support/door_process.h"
#include "tests/e2e/visit_support.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

constexpr size_t kNotFound = std::string::npos;
constexpr int kHandle = 5;

const std::string kGreeting = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03";

// A DOOR32.SYS as a board writes it: comm type, handle, speed, board,
// record, real name, handle (alias), security, minutes, emulation, node.
std::string Door32Sys(int comm, int handle,
                      const std::string& board = "Harbour BBS") {
  std::vector<std::string> lines = {std::to_string(comm),
                                    std::to_string(handle),
                                    "115200",
                                    board,
                                    "1",
                                    "Ada Lovelace",
                                    "countess",
                                    "100",
                                    "30",
                                    "1",
                                    "1"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The caller's stream without the telnet commands in it (IAC IAC stays
// one 0xFF): what the client shows.
std::string WithoutTelnet(const std::string& stream) {
  std::string out;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] != '\xFF') {
      out += stream[i];
    } else if (i + 1 < stream.size() && stream[i + 1] == '\xFF') {
      out += '\xFF';
      ++i;
    } else {
      i += 2;  // IAC, a verb and an option
    }
  }
  return out;
}

void ExpectBoard(const ScreenModel& s) {
  EXPECT_EQ(s.Text(1, 13, 1), "0");
  EXPECT_EQ(s.Text(7, 2, 17),
            "\xda\xc4GAMES\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf");
  EXPECT_EQ(s.Text(8, 2, 17), "\xb3Played:      1 \xb3");
  EXPECT_EQ(s.Text(17, 3, 4), "(24)");
  EXPECT_EQ(s.Text(21, 8, 13), "QUENTAR  v1.2");
  EXPECT_EQ(s.At(21, 8).fg, 5);
  EXPECT_EQ(s.Text(24, 2, 27), " SPACE/ENTER = Draw Card(s)");
}

class Door32 : public DoorTest {
 protected:
  void LaunchOnTelnet(int handle = kHandle,
                      const std::string& board = "Harbour BBS",
                      std::vector<std::string> args = {"quentar.cfg"}) {
    ConfigFile config;
    config.dropfile = "DOOR32.SYS";
    config.useFossil = "N";  // the dropfile's socket counts, not line 9
    WriteFiles(config, Door32Sys(2, handle, board));
    LaunchOptions options;
    options.inheritedSocket = true;
    options.inheritedFd = kHandle;
    Launch(options, std::move(args));
  }
};

// What a caller's telnet client shows of the door's bytes after a board's
// relay that escapes every IAC the door sends (0xFF doubled), as
// Synchronet's does: the client takes IAC IAC as one 0xFF glyph.
std::string ThroughTheRelay(const std::string& fromDoor) {
  std::string escaped;
  for (char c : fromDoor) {
    escaped += c;
    if (c == '\xFF') escaped += c;
  }
  return WithoutTelnet(escaped);
}

// On a board's own relay (Synchronet's by DOOR32.SYS line 4, any board's
// with /R) the door speaks no telnet: the caller sees no IAC glyphs before
// the title, and the board as ever. On the caller's own connection the
// door still greets the client.
struct RelayCase {
  const char* what;
  const char* board;  // DOOR32.SYS line 4
  bool relaySwitch;   // /R on the command line
  bool relay;
};
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.what; }

class BoardsRelay : public Door32,
                    public ::testing::WithParamInterface<RelayCase> {};

TEST_P(BoardsRelay, GetsNoTelnetCommands) {
  const RelayCase& c = GetParam();
  std::vector<std::string> args = {"quentar.cfg"};
  if (c.relaySwitch) args.emplace_back("/R");
  LaunchOnTelnet(kHandle, c.board, args);
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.errors();
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);
  const std::string sent = door.caller().substr(0, at);
  EXPECT_EQ(sent.rfind(kGreeting, 0) == 0, !c.relay);
  if (c.relay) {
    const std::string shown = ThroughTheRelay(sent);
    EXPECT_EQ(shown.find('\xFF'), kNotFound) << "IAC glyphs on the screen";
    ScreenModel board;
    board.Feed(shown);
    ExpectBoard(board);
  }
  door.HangUpCaller();
  ASSERT_EQ(door.Wait(10), 0);
  const bool noted = dir.Read("QUENTAR.LOG")
                         .find("DOOR32.SYS handle 5 is the board's relay") !=
                     std::string::npos;
  EXPECT_EQ(noted, c.relay);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardsRelay,
    ::testing::Values(
        RelayCase{"Synchronet", "Synchronet 3.19c-Linux", false, true},
        RelayCase{"NamedByTheSysop", "Harbour BBS", true, true},
        RelayCase{"TheCallersOwnConnection", "Harbour BBS", false, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A whole visit as a board runs it: the door greets the telnet client,
// answers its negotiation, takes CR NUL as Enter, plays, says goodbye, and
// leaves the connection to the board.
TEST_F(Door32, AWholeVisitOverTelnetLeavesTheConnectionToTheBoard) {
  LaunchOnTelnet();
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.errors();
  EXPECT_EQ(door.caller().substr(0, kGreeting.size()), kGreeting);
  // A client's answers: yes to the door's echo and go-aheads, and an offer
  // of its window size, which the door refuses (DONT NAWS).
  door.SendCaller("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFB\x1F");
  ASSERT_NE(door.WaitForCaller("\xFF\xFE\x1F", 10, at), kNotFound);

  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);
  ScreenModel board;
  board.Feed(WithoutTelnet(door.caller().substr(0, at)));
  ExpectBoard(board);

  // Enter as a telnet client sends it: CR NUL. One draw of three.
  door.Pause(0.05);
  door.SendCaller(std::string("\r\0", 2));
  at = door.WaitForCaller("\x1b[31m21\x1b[34m)", 10, at);
  ASSERT_NE(at, kNotFound) << "no draw after CR NUL";

  at = Answer("Q", kPlayAgain, at);
  ASSERT_NE(at, kNotFound);
  at = Answer("n", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound);
  door.Pause(0.05);
  door.SendCaller("n");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status) << door.errors();
  EXPECT_NE(door.caller().find("Thank you for playing", at), kNotFound);
  EXPECT_TRUE(door.BoardCopyStillOpen()) << door.boardCopyFailure();
  std::vector<StoredRecord> saved = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, Pad("countess", 50));
}

// The caller hangs up in the middle of a game: the player is saved and the
// door ends through the goodbye.
TEST_F(Door32, AHangUpOverTelnetSavesThePlayer) {
  LaunchOnTelnet();
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound);
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);
  door.HangUpCaller();
  int status = door.Wait(5);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  std::vector<StoredRecord> saved = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].gamesPlayed, 1);
  EXPECT_NE(dir.Read("QUENTAR.LOG").find(": hang-up\n"), kNotFound);
}

// A door killed on the spot (SIGKILL: nothing of it runs any more) leaves
// the socket it shares with the board as the board gave it: still blocking,
// and still carrying the caller.
TEST_F(Door32, AKilledDoorLeavesTheBoardsSocketAsItWas) {
  LaunchOnTelnet();
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.errors();
  ASSERT_NE(Answer("3", kBoardEnd, at), kNotFound);
  door.Signal(SIGKILL);
  int status = door.Wait(5);
  ASSERT_EQ(status, 128 + SIGKILL) << DescribeStatus(status);
  launched = false;  // nothing gives the console back after a SIGKILL
  EXPECT_EQ(door.BoardCopyFlags(), door.boardCopyFlagsAtStart());
  EXPECT_TRUE(door.BoardCopyStillOpen()) << door.boardCopyFailure();
}

// A handle that is not the caller's connection is refused on the console
// and on standard error, naming the handle; nothing is saved.
TEST_F(Door32, AHandleThatIsNoConnectionIsRefused) {
  LaunchOnTelnet(9);
  int status = door.Wait(10);
  ASSERT_EQ(status, 1) << DescribeStatus(status);
  const std::string notice =
      "DOOR32.SYS hands the caller over as the socket handle 9, which cannot "
      "be used: descriptor 9 is not open";
  EXPECT_NE(door.errors().find(notice), kNotFound) << door.errors();
  EXPECT_NE(door.ConsoleCp437().find(notice), kNotFound);
  EXPECT_EQ(WithoutTelnet(door.caller()), "");
  EXPECT_EQ(dir.Read("QUENTAR.USR"), "");
}

// How boards hand the caller over in a DOOR32.SYS, as the real program
// meets them: where the caller's title screen shows, whether the sysop's
// window keeps the screens, how the visit ends and what QUENTAR.LOG says.
TEST(Door32HandOver, EachBoardsWayReachesTheCallerOrSaysWhyNot) {
  enum class Socket { kNone, kConnected, kClosed, kReset };
  enum class Title { kNowhere, kOnSocket, kOnPty };
  struct Case {
    const char* what;
    int comm;
    int handle;
    Socket socket;
    Stdio stdio;   // beside the socket, or alone
    bool console;  // a sysop's window as the controlling terminal
    bool ptyIsControlling;
    const char* useFossil;
    Title title;
    bool consoleShowsTitle;
    int status;
    const char* said;  // in QUENTAR.LOG
  } cases[] = {
      {"comm type 2 and line 9 Y, the door in the sysop's window", 2, kHandle,
       Socket::kConnected, Stdio::kConsole, true, false, "Y", Title::kOnSocket,
       true, 0, ": hang-up\n"},
      {"comm type 2, handle -1, the door on the caller's terminal", 2, -1,
       Socket::kNone, Stdio::kPty, false, true, "Y", Title::kOnPty, false, 0,
       ": hang-up; DOOR32.SYS handle -1 is no connection: the caller is on "
       "standard input and output\n"},
      {"comm type 2, handle -1, line 9 N", 2, -1, Socket::kNone,
       Stdio::kDevNull, true, false, "N", Title::kNowhere, false, 1,
       "refused: DOOR32.SYS hands the caller over as the socket handle -1, "
       "which cannot be used: descriptor -1 is not open"},
      {"comm type 2, the caller reset the connection before the door began", 2,
       kHandle, Socket::kReset, Stdio::kDevNull, true, false, "N",
       Title::kNowhere, false, 0, ": hang-up\n"},
      {"comm type 2, the caller closed the connection before the door began", 2,
       kHandle, Socket::kClosed, Stdio::kDevNull, true, false, "N",
       Title::kNowhere, false, 0, ": hang-up\n"},
      {"comm type 0 with the connection and no terminal at all", 0, kHandle,
       Socket::kConnected, Stdio::kDevNull, false, false, "Y", Title::kOnSocket,
       false, 0,
       ": hang-up; DOOR32.SYS comm type 0 with a connection as handle 5: a "
       "remote caller, on the connection\n"},
      {"comm type 0 on the terminal the board pumps to the connection", 0,
       kHandle, Socket::kConnected, Stdio::kPty, false, true, "Y",
       Title::kOnPty, false, 0,
       ": hang-up; DOOR32.SYS comm type 0 with a connection as handle 5: a "
       "remote caller, on standard input and output\n"},
      // A standard-I/O door: comm type 0 with handle -1 for a remote caller
      // on the board's pseudo-terminal, which is the door's own terminal.
      {"comm type 0, handle -1, line 9 Y, the door on the caller's terminal", 0,
       -1, Socket::kNone, Stdio::kPty, false, true, "Y", Title::kOnPty, false,
       0,
       ": hang-up; DOOR32.SYS comm type 0 with handle -1 (no connection) and "
       "line 9 Y: a remote caller, on standard input and output\n"},
      {"comm type 0 without a connection, and no terminal", 0, kHandle,
       Socket::kNone, Stdio::kDevNull, false, false, "Y", Title::kNowhere,
       false, 1,
       "refused: A local visit (as the dropfile DOOR32.SYS says) needs the "
       "sysop's terminal, and the door has none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ConfigFile config;
    config.dropfile = "DOOR32.SYS";
    config.useFossil = c.useFossil;
    dir.Write("quentar.cfg", config.Text());
    dir.Write("PLAYER.DOC", "How to play.\r\n");
    dir.Write("DOOR32.SYS", Door32Sys(c.comm, c.handle));
    LaunchOptions options;
    options.console = c.console;
    options.callerIsControllingTerminal = c.ptyIsControlling;
    options.inheritedSocket = c.socket != Socket::kNone;
    options.inheritedFd = kHandle;
    options.besideSocket = c.stdio;
    options.stdio = c.stdio;
    DoorProcess door;
    door.Prepare(options);
    if (c.socket == Socket::kReset) door.ResetCaller();
    if (c.socket == Socket::kClosed) door.HangUpCaller();
    door.Pause(0.05);  // the reset or the end has reached the board's copy
    door.Start(QUENTAR_BINARY, {"quentar.cfg"}, dir.path());

    if (c.title != Title::kNowhere) {
      ASSERT_NE(door.WaitForCaller(kTitleQuestion, 10), kNotFound)
          << door.errors();
      const bool telnet = door.caller().rfind(kGreeting, 0) == 0;
      EXPECT_EQ(telnet, c.title == Title::kOnSocket);
      // The caller's bytes leave first; the console's follow at once, or
      // never where there is no console to show them.
      if (c.consoleShowsTitle) {
        EXPECT_NE(door.WaitForConsole("Do you wish to play", 5), kNotFound);
      } else {
        door.Pause(0.2);
        EXPECT_EQ(door.ConsoleCp437().find("Do you wish to play"), kNotFound);
      }
      door.HangUpCaller();
    }
    int status = door.Wait(10);
    EXPECT_EQ(status, c.status) << DescribeStatus(status) << door.errors();
    const std::string log = dir.Read("QUENTAR.LOG");
    EXPECT_NE(log.find(c.said), kNotFound) << log;
    if (c.status == 1) {
      EXPECT_EQ(dir.Read("QUENTAR.USR"), "");  // nobody saved
    }
  }
}

// With /U the caller's terminal speaks UTF-8: the stream decodes cleanly,
// and read as UTF-8 the board is right, suits and frames included.
TEST_F(Door32, AUtf8CallerReadsTheBoardRight) {
  WriteFiles(ConfigFile(), DoorSys().Text());
  Launch({}, {"quentar.cfg", "/U"});
  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.errors();
  at = Answer("3", Cp437ToUtf8(kBoardEnd), at);
  ASSERT_NE(at, kNotFound);
  const std::string stream = door.caller().substr(0, at);
  // Every byte above 127 belongs to a whole UTF-8 character.
  for (size_t i = 0; i < stream.size();) {
    unsigned char lead = static_cast<unsigned char>(stream[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    ASSERT_TRUE(lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4)) << i;
    for (size_t k = 1; k < length; ++k) {
      ASSERT_EQ(static_cast<unsigned char>(stream[i + k]) & 0xC0, 0x80) << i;
    }
    i += length;
  }
  EXPECT_NE(stream.find("\x1b[2J\x1b[H"), kNotFound) << "a clear homes";
  EXPECT_NE(stream.find("\xE2\x99"), kNotFound) << "the suits as glyphs";
  ScreenModel board;
  board.Feed(Utf8ToCp437(stream));
  ExpectBoard(board);
  door.HangUpCaller();
  door.Wait(5);
}

}  // namespace
}  // namespace quentar::test
