// The sysop's commands for the players, run as the real program in a door's
// directory: the table as printed, a new season refused without a terminal
// and asked for on one, a player removed by a name given with blanks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/visit_support.h"

namespace quentar::test {
namespace {

constexpr size_t kNotFound = std::string::npos;

StoredRecord Player(const std::string& name, int32_t score, int32_t played,
                    int16_t today, int32_t won, char purged = 'N') {
  StoredRecord r;
  r.name = name;
  r.lastPlayed = "06-15-2026";
  r.totalScore = score;
  r.gamesPlayed = played;
  r.playsToday = today;
  r.gamesWon = won;
  r.purged = purged;
  return r;
}

class PlayerCommands : public DoorTest {
 protected:
  void SetUp() override {
    // o with diaeresis is 0x94 in CP437.
    users = EncodeRecord(Player("GRACE HOPPER", 500, 40, 0, 7)) +
            EncodeRecord(Player("J\x94rg", 77, 10, 2, 1)) +
            EncodeRecord(Player("ADA LOVELACE", 90, 9, 1, 2));
    dir.Write("QUENTAR.USR", users);
    WriteFiles(ConfigFile(), "");
  }
  // The command with standard input and output on pipes (no terminal) or
  // on a terminal; its exit status.
  int RunCommand(const std::vector<std::string>& args, bool terminal = false,
                 const std::string& answer = "") {
    LaunchOptions options;
    options.stdio = terminal ? Stdio::kPty : Stdio::kPipes;
    options.console = false;
    Launch(options, args);
    if (terminal) {
      EXPECT_NE(door.WaitForCaller("(y/N) ", 10), kNotFound) << door.caller();
      door.SendCaller(answer);
    }
    return door.Wait(20);
  }
  std::string users;
};

TEST_F(PlayerCommands, ThePlayersAreListedForAUtf8Terminal) {
  EXPECT_EQ(RunCommand({"--players", "quentar.cfg"}), 0) << door.errors();
  EXPECT_EQ(door.caller(),
            "Rank  Name          Score  Played  Won  Today  Last played\n"
            "   1  GRACE HOPPER    500      40    7      0  06-15-2026\n"
            "   2  ADA LOVELACE     90       9    2      1  06-15-2026\n"
            "   3  J\xC3\xB6rg             77      10    1      2  06-15-2026\n"
            "3 players\n");
  EXPECT_EQ(door.errors(), "");
  EXPECT_EQ(dir.Read("QUENTAR.USR"), users);
  EXPECT_FALSE(dir.Has("QUENTAR.ANS"));
}

TEST_F(PlayerCommands, ANewSeasonWithoutATerminalNeedsYes) {
  EXPECT_EQ(RunCommand({"--new-season", "quentar.cfg"}), 1);
  EXPECT_NE(door.errors().find("add --yes"), kNotFound) << door.errors();
  EXPECT_EQ(dir.Read("QUENTAR.USR"), users);
}

TEST_F(PlayerCommands, ANewSeasonOnATerminalIsAskedForAndDone) {
  EXPECT_EQ(RunCommand({"--new-season", "quentar.cfg"}, true, "y\n"), 0)
      << door.caller() << door.errors();
  EXPECT_NE(door.caller().find("Start a new season for 3 players? (y/N) "),
            kNotFound);
  EXPECT_NE(door.caller().find("New season: 3 players reset"), kNotFound)
      << door.caller();
  for (const StoredRecord& r : DecodeUserFile(dir.Read("QUENTAR.USR"))) {
    EXPECT_EQ(r.totalScore + r.gamesPlayed + r.playsToday + r.gamesWon, 0);
    EXPECT_EQ(r.lastPlayed, "06-15-2026");
  }
  EXPECT_EQ(SplitCrLf(dir.Read("QUENTAR.ASC")).size(), 19u);
}

TEST_F(PlayerCommands, APlayerNamedWithBlanksIsRemoved) {
  EXPECT_EQ(RunCommand({"--remove", "quentar.cfg", "ada lovelace"}), 0)
      << door.errors();
  EXPECT_EQ(door.caller(),
            "Removed player 3: ADA LOVELACE\n"
            "Bulletins rewritten: QUENTAR.ANS and QUENTAR.ASC\n");
  std::vector<StoredRecord> after = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[2].purged, 'Y');
  EXPECT_EQ(dir.Read("QUENTAR.ASC").find("ADA LOVELACE"), kNotFound);
  EXPECT_NE(dir.Read("QUENTAR.ASC").find("GRACE HOPPER"), kNotFound);
}

}  // namespace
}  // namespace quentar::test
