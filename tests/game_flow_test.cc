#include <gtest/gtest.h>

#include "game/cards.h"
#include "visit/commands.h"
#include "render/board.h"
#include "tests/support/fakes.h"
#include "tests/support/paint.h"
#include "tests/support/game_fixtures.h"

namespace quentar::test {
namespace {

const char* const kPlayAgain = "\x1b[17;35H\x1b[0;1;33mPlay another game";

// Runs the command loop on `piles` with the caller's keys, which end the
// visit; returns the caller's bytes.
struct Loop {
  TestDoor t;
  int status = 0;
  std::string bytes;

  Loop(const std::string& piles, float drawCount, const std::string& keys) {
    t.OpenRemote();
    SetPiles(t.door.game, piles);
    t.door.game.drawCount = drawCount;
    SendKeys(t, keys);
    status = t.Run([&] { RunCommandLoop(t.door); });
    bytes = t.TakeCallerBytes();
  }
};

TEST(RunCommandLoop, IgnoredKeysAndEmptyPilesSendNothing) {
  // 9, 0 and other keys are not commands; 3 on an empty column and 8 on an
  // empty waste show no prompt.
  const std::string piles = "1:KS 2:4D|QH 9:AH2H";
  Loop loop(piles, 1, std::string("90x#\x1b") + "38" + "QN");
  EXPECT_EQ(loop.status, kExitGoodbye);
  EXPECT_EQ(loop.bytes.find(kPlayAgain), 0u) << "nothing before the question";
  EXPECT_EQ(PilesText(loop.t.door.game), Canonical(piles));
}

TEST(RunCommandLoop, KeysReachTheirCommands) {
  struct Case {
    const char* name;
    std::string keys;        // before the visit is ended with Q and N
    std::string piles;       // after
    std::string firstBytes;  // what the caller sees first
  };
  const std::string before = "1:KS 2:4D|QH 9:AH2H3H";
  const Case cases[] = {
      {"space draws", " ", "1:KS 2:4D|QH 8:AH 9:2H3H",
       Picture('8', 0, "AH", 0)},
      {"carriage return draws", "\r\r", "1:KS 2:4D|QH 8:AH2H 9:3H",
       Picture('8', 0, "AH", 0)},
      {"a column opens the move, own number cancels", "22", before,
       MovePrompt('2') + PromptErase()},
      {"a column's move", "21", "1:|KSQH 2:|4D 9:AH2H3H", MovePrompt('2')},
      {"r redraws the board", "r", before, "\x1b[2J\x1b[0;1m"},
      {"R redraws the board", "R", before, "\x1b[2J\x1b[0;1m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loop loop(before, 1, c.keys + "QN");
    EXPECT_EQ(loop.status, kExitGoodbye);
    EXPECT_EQ(PilesText(loop.t.door.game), Canonical(c.piles));
    EXPECT_EQ(loop.bytes.substr(0, c.firstBytes.size()), c.firstBytes);
    EXPECT_NE(loop.bytes.find(kPlayAgain), std::string::npos);
  }
}

TEST(RunCommandLoop, InstructionsThenTheBoard) {
  for (const char* key : {"I", "i"}) {
    SCOPED_TRACE(key);
    TestDoor t;
    t.OpenRemote();
    t.dir.Write("PLAYER.DOC", "How to play\r\n");
    SetPiles(t.door.game, "1:KS");
    SendKeys(t, std::string(key) + " QN");  // the space leaves the viewer
    EXPECT_EQ(t.Run([&] { RunCommandLoop(t.door); }), kExitGoodbye);
    std::string bytes = t.TakeCallerBytes();
    size_t text = bytes.find("How to play\r\n");
    size_t board = bytes.find("\x1b[2J\x1b[0;1m");
    ASSERT_NE(text, std::string::npos);
    EXPECT_LT(text, board);
    EXPECT_LT(board, bytes.find(kPlayAgain));
    EXPECT_EQ(PilesText(t.door.game), "1:|KS") << "the space drew nothing";
  }
}

TEST(RunCommandLoop, QuitAndYesDealsAFreshGameKeepingTheTotal) {
  TestDoor t;
  t.OpenRemote();
  t.door.game.drawCount = 3;
  t.door.player.playsToday = 1;
  t.door.player.gamesPlayed = 6;
  t.door.player.totalScore = 40;
  SetPiles(t.door.game, "2:4D|AH 9:KS");
  // Play the ace for a point, quit, take another one-card game, then leave.
  SendKeys(t, "20qy1QN");
  EXPECT_EQ(t.Run([&] { RunCommandLoop(t.door); }), kExitGoodbye);
  EXPECT_EQ(t.door.player.playsToday, 2);
  EXPECT_EQ(t.door.player.gamesPlayed, 7);
  EXPECT_EQ(t.door.player.totalScore, 41) << "the abandoned game's point stays";
  EXPECT_EQ(t.door.player.gamesWon, 0);
  EXPECT_EQ(t.door.game.gameScore, 0);
  EXPECT_EQ(t.door.game.drawCount, 1);
  EXPECT_EQ(t.door.game.stock.size(), 48u);
}

// A deal that is won by playing every card straight to its foundation: the
// stock holds the hearts and the diamonds up to the jack in the order they
// are needed, the columns the rest, column by column.
const std::array<std::string, 8> kWinnableColumns = {
    "",          "|QD",         "AS|KD",         "4S3S|2S",
    "8S7S6S|5S", "KSQSJSTS|9S", "6C5C4C3C2C|AC", "KCQCJCTC9C8C|7C"};
const char* const kNeeded = "AH2H3H4H5H6H7H8H9HTHJHQHKHAD2D3D4D5D6D7D8D9DTDJD";

struct WinningGame {
  std::string stock;
  std::string keys;
};

WinningGame PlanWin(int drawCount) {
  WinningGame plan;
  const std::string needed = kNeeded;
  for (size_t group = 0; group < needed.size(); group += 6) {
    if (drawCount == 1) {
      plan.stock += needed.substr(group, 6);
      plan.keys += " 80 80 80";
    } else {
      // Three at a time: the third one drawn is on top and needed first.
      for (int k = 2; k >= 0; --k)
        plan.stock += needed.substr(group + 2 * k, 2);
      plan.keys += " 808080";
    }
  }
  for (int c = 1; c <= 7; ++c) {
    for (int i = 0; i < c; ++i) plan.keys += std::to_string(c) + "0";
  }
  return plan;
}

TEST(WholeVisit, WinningGameShowsTheWinAndTheBonusOnTheNextBoard) {
  struct Case {
    int drawCount;
    const char* total;
  };
  for (const Case& c : {Case{1, "    102"}, Case{3, "    152"}}) {
    SCOPED_TRACE(c.drawCount);
    WinningGame plan = PlanWin(c.drawCount);
    TestDoor t;
    t.OpenRemote();
    t.door.game.drawCount = static_cast<float>(c.drawCount);
    std::vector<double> values =
        ShuffleValues(DeckForDeal(kWinnableColumns, plan.stock));
    t.random.values.assign(values.begin(), values.end());
    DealGame(t.door.game, t.door.player, [&] { return t.random.Next(); });
    DrawBoard(t.door);
    SendKeys(t, plan.keys + "Y3" + "QN");

    EXPECT_EQ(t.Run([&] { RunCommandLoop(t.door); }), kExitGoodbye);

    std::string bytes = t.TakeCallerBytes();
    size_t win = bytes.find("YOU WIN!!!");
    ASSERT_NE(win, std::string::npos);
    EXPECT_EQ(bytes.find("YOU WIN!!!", win + 1), std::string::npos);
    // The caller's screen once the next board is drawn.
    const std::string help = "Draw Card(s)";
    size_t boardEnd = bytes.find(help, win);
    ASSERT_NE(boardEnd, std::string::npos);
    ScreenModel screen;
    screen.Feed(bytes.substr(0, boardEnd + help.size()));
    EXPECT_EQ(screen.Text(13, 10, 7), c.total);
    EXPECT_EQ(screen.Text(12, 14, 3), "  0");
    EXPECT_EQ(screen.Text(9, 10, 7), "      1");
    EXPECT_EQ(screen.Text(8, 10, 7), "      2");
    EXPECT_EQ(screen.Trimmed(16).find("YOU WIN"), std::string::npos);

    EXPECT_EQ(t.door.player.gamesWon, 1);
    EXPECT_EQ(t.door.player.gamesPlayed, 2);
    EXPECT_EQ(t.door.player.totalScore, c.drawCount == 3 ? 152 : 102);
  }
}

}  // namespace
}  // namespace quentar::test
