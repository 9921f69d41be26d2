#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include "game/moves.h"
#include "visit/commands.h"
#include "game/scoring.h"
#include "records/user_record.h"
#include "render/card_art.h"
#include "tests/support/fakes.h"
#include "tests/support/game_fixtures.h"

namespace quentar::test {
namespace {

// All 52 cards on the foundations but the king of clubs.
const char* const kAllButKingOfClubs =
    "A:AH2H3H4H5H6H7H8H9HTHJHQHKH B:AD2D3D4D5D6D7D8D9DTDJDQDKD "
    "C:AS2S3S4S5S6S7S8S9STSJSQSKS D:AC2C3C4C5C6C7C8C9CTCJCQC ";

const char* const kPlayAgain = "\x1b[17;35H";

std::string WinBytes() {
  std::string bytes;
  for (const char* row : {"12", "19"}) {
    for (const char* col : {"30", "40", "50", "60"}) {
      bytes += std::string("\x1b[") + row + ";" + col + "H" +
               CardPicture(row[0] == '1' && row[1] == '2' ? "AS" : "AH");
    }
  }
  return bytes + "\x1b[0;1;35m\x1b[16;43HYOU WIN!!!";
}

struct Winner {
  TestDoor t;
  int status = 0;
  std::string bytes;

  // Plays the king of clubs from `source` with `answers` after it;
  // `adjust` changes the player's counters before the move.
  Winner(float drawCount, char source, const std::string& answers,
         const std::function<void(UserRecord&)>& adjust = nullptr) {
    t.OpenRemote();
    SetPiles(t.door.game, std::string(kAllButKingOfClubs) +
                              (source == '8' ? "8:KC" : "1:KC"));
    t.door.game.drawCount = drawCount;
    t.door.game.gameScore = 51;
    t.door.player.totalScore = 700;
    t.door.player.gamesPlayed = 9;
    t.door.player.playsToday = 2;
    t.door.player.gamesWon = 4;
    if (adjust) adjust(t.door.player);
    SendKeys(t, "0" + answers);
    status = t.Run([&] { MoveCard(t.door, source); });
    bytes = t.TakeCallerBytes();
  }
};

TEST(CelebrateWin, BonusDependsOnTheDrawMode) {
  struct Case {
    float drawCount;
    int bonus;
  };
  for (const Case& c : {Case{3, 100}, Case{1, 50}}) {
    SCOPED_TRACE(c.drawCount);
    Winner w(c.drawCount, '1', "Y3");
    ASSERT_EQ(w.status, -1) << "returns with the next game";
    const UserRecord& p = w.t.door.player;
    EXPECT_EQ(p.gamesWon, 5);
    EXPECT_EQ(p.totalScore, 700 + 1 + c.bonus);
    EXPECT_EQ(p.gamesPlayed, 10) << "the next game is dealt";
    EXPECT_EQ(p.playsToday, 3);
    EXPECT_EQ(w.t.door.game.gameScore, 0);

    // The 52nd card scores and shows its point before the win; the question
    // follows the message at once.
    std::string head = MovePrompt('1') + Picture('D', 0, "KC", 0) +
                       ScoreBytes(52, 701) + WinBytes() + kPlayAgain;
    EXPECT_EQ(w.bytes.substr(0, head.size()), head);
    // The rest acts on the next game: column 1's top card in place, then the
    // prompts erased.
    std::string tail =
        Picture('1', 0, w.t.door.game.faceUp[1], 1) + PromptErase();
    ASSERT_GE(w.bytes.size(), tail.size());
    EXPECT_EQ(w.bytes.substr(w.bytes.size() - tail.size()), tail);
  }
}

TEST(CelebrateWin, FromTheWasteEndsWithTheNewGamesEmptyWaste) {
  Winner w(3, '8', "y1");
  ASSERT_EQ(w.status, -1);
  EXPECT_EQ(w.t.door.game.drawCount, 1);
  EXPECT_TRUE(w.t.door.game.waste().empty());
  EXPECT_EQ(w.t.door.game.stock.size(), 48u);
  std::string tail =
      Picture('8', 0, "NK", 1) + WasteCountBytes(0) + PromptErase();
  ASSERT_GE(w.bytes.size(), tail.size());
  EXPECT_EQ(w.bytes.substr(w.bytes.size() - tail.size()), tail);
}

TEST(CelebrateWin, DecliningEndsTheVisitWithTheWinCounted) {
  Winner w(3, '1', "N");
  EXPECT_EQ(w.status, kExitGoodbye);
  EXPECT_EQ(w.t.door.player.gamesWon, 5);
  EXPECT_EQ(w.t.door.player.totalScore, 801);
  EXPECT_EQ(w.t.door.player.gamesPlayed, 9) << "no new deal";
  // What the visit saved for this new player.
  std::string file = w.t.dir.Read(kUserFileName);
  ASSERT_EQ(file.size(), kRecordSize);
  UserRecord saved = DecodeRecord(file);
  EXPECT_EQ(saved.gamesWon, 5);
  EXPECT_EQ(saved.totalScore, 801);
  EXPECT_EQ(saved.gamesPlayed, 9);
}

TEST(CelebrateWin, PicturesAndMessageStandOverTheBoard) {
  Winner w(3, '1', "N");
  std::string upToMessage = w.bytes.substr(0, w.bytes.find("YOU WIN!!!") + 10);
  ScreenModel screen;
  screen.Feed(upToMessage);
  EXPECT_EQ(screen.Text(16, 43, 10), "YOU WIN!!!");
  EXPECT_EQ(screen.At(16, 43).fg, 5);
  EXPECT_TRUE(screen.At(16, 43).bold);
  for (int col : {30, 40, 50, 60}) {
    EXPECT_EQ(screen.Text(12, col, 5), "A\x06   ") << col;
    EXPECT_EQ(screen.Text(22, col, 5), "    A") << col;
    EXPECT_EQ(screen.At(19, col).fg, 1) << "hearts in red";
    EXPECT_EQ(screen.At(15, col + 4).ch, 'A') << col;
  }
}

TEST(CelebrateWin, CountersAtTheirLargestValueStayThere) {
  // A record near the top of the range (a long-lived or damaged file): the
  // point, the bonus, the win and the next deal stop at the largest value
  // instead of wrapping round to a negative total.
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    float drawCount;
    int32_t total, won, played;
  };
  const Case cases[] = {
      {"the bonus passes the top", 1, kMost - 20, 4, 9},
      {"the point passes the top", 3, kMost, 4, 9},
      {"won and played already at the top", 3, 700, kMost, kMost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Winner w(c.drawCount, '1', "Y3", [&c](UserRecord& p) {
      p.totalScore = c.total;
      p.gamesWon = c.won;
      p.gamesPlayed = c.played;
    });
    ASSERT_EQ(w.status, -1);
    const UserRecord& p = w.t.door.player;
    const int64_t bonus = c.drawCount == 3 ? 100 : 50;
    EXPECT_EQ(p.totalScore,
              std::min<int64_t>(int64_t{c.total} + 1 + bonus, kMost));
    EXPECT_EQ(p.gamesWon, std::min<int64_t>(int64_t{c.won} + 1, kMost));
    EXPECT_EQ(p.gamesPlayed, std::min<int64_t>(int64_t{c.played} + 1, kMost));
    EXPECT_GT(p.totalScore, 0);
  }
}

TEST(GameWon, OnlyWithThirteenCardsOnEachFoundation) {
  GameState g;
  SetPiles(g, std::string(kAllButKingOfClubs) + "1:KC");
  EXPECT_FALSE(GameWon(g));
  g.foundation[4] += "KC";
  g.faceUp[1].clear();
  EXPECT_TRUE(GameWon(g));
}

}  // namespace
}  // namespace quentar::test
