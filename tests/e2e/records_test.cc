// Players across visits of the real program: a returning player found in a
// shared user file, the high scores shown on request, and the daily limit.
#include <gtest/gtest.h>

#include "tests/e2e/visit_support.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

constexpr size_t kNotFound = std::string::npos;

StoredRecord Player(const std::string& name, int32_t score, int32_t played,
                    int16_t today, int32_t won) {
  StoredRecord r;
  r.name = name;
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
  StoredRecord ada = Player("ADA LOVELACE", 77, 10, 2, 1);
  dir.Write("QUENTAR.USR", EncodeRecord(other) + EncodeRecord(ada));
  ConfigFile config;
  WriteFiles(config, DoorSys().Text());
  Launch({});

  size_t at = door.WaitForCaller(kTitleQuestion, 10);
  ASSERT_NE(at, kNotFound) << door.caller() << door.errors();
  at = Answer("3", kBoardEnd, at);
  ASSERT_NE(at, kNotFound);
  ScreenModel screen;
  screen.Feed(door.caller());
  EXPECT_EQ(screen.Text(8, 10, 7), "     11");  // the deal counted
  EXPECT_EQ(screen.Text(9, 10, 7), "      1");
  EXPECT_EQ(screen.Text(13, 10, 7), "     77");

  at = Answer("Q", kPlayAgain, at);
  ASSERT_NE(at, kNotFound);
  at = Answer("N", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound);
  const std::string prompt =
      "\x1b[1;31m" + std::string(25, ' ') + "Press <ANY KEY> to continue...";
  at = Answer("y", prompt, at);
  ASSERT_NE(at, kNotFound) << "no bulletin after y";
  // The caller was shown the ANSI bulletin as written, line by line.
  std::string shown = door.caller().substr(0, at);
  std::vector<std::string> lines = SplitCrLf(dir.Read(config.ansiBulletin));
  ASSERT_EQ(lines.size(), 19u);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_NE(shown.find(expected + prompt), kNotFound);

  door.Pause(0.05);
  door.SendCaller(" ");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);
  EXPECT_NE(door.caller().find("Thank you for playing", at), kNotFound);

  std::vector<StoredRecord> records = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(EncodeRecord(records[0]), EncodeRecord(other));
  EXPECT_EQ(records[1].name, Pad("ADA LOVELACE", 50));
  EXPECT_EQ(records[1].gamesPlayed, 11);
  EXPECT_EQ(records[1].playsToday, 3);
  EXPECT_EQ(records[1].totalScore, 77);
  EXPECT_EQ(records[1].gamesWon, 1);

  std::vector<std::string> plain = SplitCrLf(dir.Read(config.plainBulletin));
  ASSERT_EQ(plain.size(), 19u);
  EXPECT_EQ(plain[8].substr(0, 19), " \xb3  1  GRACE HOPPER");
  EXPECT_EQ(plain[9].substr(0, 19), " \xb3  2  ADA LOVELACE");
}

class DailyLimit : public DoorTest {};

TEST_F(DailyLimit, APlayerWithNoPlaysLeftIsSentHome) {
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
  EXPECT_EQ(door.caller().find(kBoardEnd), kNotFound) << "a game was dealt";
  at = Answer("x", kHighScoreOffer, at);
  ASSERT_NE(at, kNotFound);
  door.Pause(0.05);
  door.SendCaller("N");
  int status = door.Wait(10);
  ASSERT_EQ(status, 0) << DescribeStatus(status);

  std::vector<StoredRecord> records = DecodeUserFile(dir.Read("QUENTAR.USR"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(EncodeRecord(records[0]), EncodeRecord(ada));
}

}  // namespace
}  // namespace quentar::test
