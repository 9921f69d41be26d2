// Players across visits of the real program: a returning player found in a
// shared user file, the high scores shown on request, and the daily limit.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/visit_support.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

// Each test seeds QUENTAR.USR with hand-built records, plays a visit of the real door by sending
// keys, then decodes the file again to see what the visit changed and what it left alone. A visit
// is followed by position: a wait returns the offset just past the text it found in the caller's
// output, and the next wait starts there, so a prompt seen earlier cannot satisfy a later step.
// The files must be in place before the door starts, and the door must have exited before the user
// file is read back. One test runs a second process on the same directory in mid-game.
constexpr size_t kNotFound = std::string::npos;

StoredRecord Player(const std::string& name, int32_t score, int32_t played,
                    int16_t today, int32_t won) {
  StoredRecord r;
  r.name = name;
  // Dated today so that the plays already made today still count: the tests below rely on 2
  // becoming 3, and on 5 using up a limit of 5.
  r.lastPlayed = TodayText();
  r.totalScore = score;
  r.gamesPlayed = played;
  r.playsToday = today;
  r.gamesWon = won;
  r.purged = 'N';
  return r;
}

class ReturningPlayer : public DoorTest {};

TEST_F(ReturningPlayer, KeepsSlotAndNameAndSeesTheHighScores) {
  // Stored in capitals by another board; the dropfile has mixed case.
  StoredRecord other = Player("GRACE HOPPER", 500, 40, 0, 7);
  // Placed second, so that a visit saved to the wrong slot would show up in the other player's
  // record.
  StoredRecord ada = Player("ADA LOVELACE", 77, 10, 2, 1);
  dir.Write("QUENTAR.USR", EncodeRecord(other) + EncodeRecord(ada));
  ConfigFile config;
  WriteFiles(config, DoorSys().Text());
  Launch({});

  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.caller() << door.errors();
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);
  // Replaying all output so far gives the screen as the caller sees it. The figures are
  // right-aligned in seven columns: 10 games plus this deal make 11, with 1 win and a score of 77
  // unchanged.
  ScreenModel screen;
  screen.Feed(door.caller());
  EXPECT_EQ(screen.Text(8, 10, 7), "     11");  // the deal counted
  EXPECT_EQ(screen.Text(9, 10, 7), "      1");
  EXPECT_EQ(screen.Text(13, 10, 7), "     77");

  at = Answer("Q", kPlayAgain, at);
  ASSERT_NE(at, kNotFound);
  at = Answer("N", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound);
  // The 25 blanks centre the 30-character text on an 80-column line (25 + 30 + 25).
  const std::string prompt =
      "\x1b[1;31m" + std::string(25, ' ') + "Press <ANY KEY> to continue...";
  at = Answer("y", prompt, at);
  ASSERT_NE(at, kNotFound) << "no bulletin after y";
  // The caller was shown the ANSI bulletin as written, line by line.
  std::string shown = door.caller().substr(0, at);
  // Read while the door still waits for a key, so the file is compared as it stood when it was
  // shown.
  std::vector<std::string> lines = SplitCrLf(dir.Read(config.ansiBulletin));
  ASSERT_EQ(lines.size(), 19u);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  // Searching for the two joined together requires the prompt to follow the last bulletin line
  // directly.
  EXPECT_NE(shown.find(expected + prompt), kNotFound);

  door.Pause(0.05);
  door.SendCaller(" ");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  EXPECT_NE(door.caller().find("Thank you for playing", at), kNotFound);

  std::vector<StoredRecord> records = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(records.size(), 2u);
  // Decoded names come back padded to 50 characters, so both records are encoded again to compare
  // them whole.
  EXPECT_EQ(EncodeRecord(records[0]), EncodeRecord(other));
  EXPECT_EQ(records[1].name, Pad("ADA LOVELACE", 50));
  EXPECT_EQ(records[1].gamesPlayed, 11);
  EXPECT_EQ(records[1].playsToday, 3);
  EXPECT_EQ(records[1].totalScore, 77);
  EXPECT_EQ(records[1].gamesWon, 1);

  std::vector<std::string> plain = SplitCrLf(dir.Read(config.plainBulletin));
  ASSERT_EQ(plain.size(), 19u);
  // Ranked by score, 500 before 77. The byte 0xB3 is the vertical line of CP437.
  EXPECT_EQ(plain[8].substr(0, 19), " \xb3  1  GRACE HOPPER");
  EXPECT_EQ(plain[9].substr(0, 19), " \xb3  2  ADA LOVELACE");
}

// Yesterday's local date as the door writes it.
std::string YesterdayText() {
  time_t now = time(nullptr) - 24 * 60 * 60;
  tm local{};
  localtime_r(&now, &local);
  // The date takes ten characters and a terminating null, which fits in 16.
  char text[16];
  strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// The sysop's command, run from another process while a visit is in the
// middle of its game: what it did stays done, and the visit's save adds
// only this visit's game to the record as the file then holds it, never
// leaving a counter below zero.
TEST(CommandDuringAVisit, TheVisitAddsItsGameToWhatTheCommandLeft) {
  // The other player starts with 4 plays today: a new season resets them to 0, while removing Ada
  // leaves them at 4.
  struct Case {
    const char* what;
    bool datedToday;
    std::vector<std::string> command;
    const char* savedName;  // the record the visit's save leaves
    int16_t otherPlays;     // the other player's plays today afterwards
  } cases[] = {
      {"a new season, the record dated yesterday",
       false,
       {"--new-season", "quentar.cfg", "--yes"},
       "ADA LOVELACE",
       0},
      {"a new season, the record dated today",
       true,
       {"--new-season", "quentar.cfg", "--yes"},
       "ADA LOVELACE",
       0},
      // Removed: a slot of its own again, with this visit's game only.
      {"the player removed, the record dated yesterday",
       false,
       {"--remove", "quentar.cfg", "ada lovelace"},
       "Ada Lovelace",
       4},
      {"the player removed, the record dated today",
       true,
       {"--remove", "quentar.cfg", "ada lovelace"},
       "Ada Lovelace",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    StoredRecord other = Player("GRACE HOPPER", 500, 40, 4, 7);
    StoredRecord ada = Player("ADA LOVELACE", 77, 10, 3, 1);
    if (!c.datedToday) ada.lastPlayed = YesterdayText();
    dir.Write("QUENTAR.USR", EncodeRecord(other) + EncodeRecord(ada));
    dir.Write("quentar.cfg", ConfigFile().Text());
    dir.Write("DOOR.SYS", DoorSys().Text());
    DoorProcess visit;
    visit.Prepare({});
    visit.Start(QUENTAR_BINARY, {"quentar.cfg"}, dir.path());
    // Does the work of the fixture's Answer for this visit, as a plain TEST has no fixture and two
    // processes are in play.
    auto answer = [&visit](const std::string& key, const std::string& reply,
                           size_t from) {
      visit.Pause(0.05);
      visit.SendCaller(key);
      return visit.WaitForCaller(reply, 10, from);
    };
    size_t at = visit.WaitForCaller(kTitleQuestion, 10);
    ASSERT_NE(at, kNotFound) << visit.errors();
    at = answer("3", kBoardEnd, at);  // one deal counted
    ASSERT_NE(at, kNotFound);

    DoorProcess command;
    LaunchOptions pipes;
    // On pipes there is no terminal to confirm on, which is why the new-season commands carry
    // --yes.
    pipes.stdio = Stdio::kPipes;
    pipes.console = false;
    command.Prepare(pipes);
    command.Start(QUENTAR_BINARY, c.command, dir.path());
    // The command must finish before the next key is sent, so that its change falls between the
    // deal and the end of the visit.
    ASSERT_EQ(command.Wait(20), 0) << command.errors();

    at = answer("Q", kPlayAgain, at);
    ASSERT_NE(at, kNotFound);
    at = answer("N", kHighScoreOffer, at);
    ASSERT_NE(at, kNotFound);
    visit.Pause(0.05);
    visit.SendCaller("N");
    ASSERT_EQ(visit.Wait(10), 0) << visit.errors();

    std::vector<StoredRecord> records = DecodeUserFile(dir.Read("QUENTAR.USR"));
    // Still two records after a removal: the slot marked as purged is taken again, now under the
    // dropfile's spelling of the name.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].playsToday, c.otherPlays);
    const StoredRecord& saved = records[1];
    EXPECT_EQ(saved.name, Pad(c.savedName, 50));
    EXPECT_EQ(saved.purged, 'N');
    EXPECT_EQ(saved.lastPlayed, TodayText());
    // The visit began with 10 games and dealt one. Saving its own total would give 11; adding its
    // one game to the 0 left by the command gives 1.
    EXPECT_EQ(saved.gamesPlayed, 1);
    EXPECT_EQ(saved.playsToday, 1);
    EXPECT_EQ(saved.totalScore, 0);
    EXPECT_EQ(saved.gamesWon, 0);
  }
}

class DailyLimit : public DoorTest {};

TEST_F(DailyLimit, APlayerWithNoPlaysLeftIsSentHome) {
  // Five plays today against a limit of five: the first count that must be refused.
  StoredRecord ada = Player("Ada Lovelace", 30, 9, 5, 0);
  dir.Write("QUENTAR.USR", EncodeRecord(ada));
  ConfigFile config;
  config.playsPerDay = "5";
  WriteFiles(config, DoorSys().Text());
  Launch({});

  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.caller() << door.errors();
  at = Answer(
      "1", "\x1b[12;25H\x1b[37mPress \x1b[32m<ANY KEY> \x1b[37mto continue...",
      at);
  ASSERT_NE(at, kNotFound) << "no out-of-plays screen";
  EXPECT_NE(door.caller().find(
                "\x1b[2J\x1b[10;14H\x1b[0;1;35mYou are out of plays for "
                "today(5)!  Call back tomorrow!"),
            kNotFound);
  // Searched from the start of the output, so a board drawn at any point of the visit would fail
  // the test.
  EXPECT_EQ(door.caller().find(kBoardEnd), kNotFound) << "a game was dealt";
  at = Answer("x", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound);
  door.Pause(0.05);
  door.SendCaller("N");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);

  std::vector<StoredRecord> records = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(records.size(), 1u);
  // A refused visit must cost nothing: still 9 games, 5 plays today and a score of 30.
  EXPECT_EQ(EncodeRecord(records[0]), EncodeRecord(ada));
}

}  // namespace
}  // namespace quentar::test
