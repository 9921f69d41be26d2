// Bytes on the caller's line for the game's actions, and how long each takes
// to reach the caller at 2400, 9600 and 33600 bit/s (10 bits per byte). Runs
// the game in-process on the test fakes; the figures are the door's own
// output, byte for byte. A draw and a move repaint only what changed, so they
// should cost a small fraction of a full board.
#include <cstdio>
#include <string>

#include "game/cards.h"
#include "visit/commands.h"
#include "game/moves.h"
#include "render/board.h"
#include "visit/screens.h"
#include "tests/support/fakes.h"
#include "tests/support/game_fixtures.h"

namespace {

using quentar::test::SendKeys;
using quentar::test::SetPiles;
using quentar::test::TestDoor;

void Report(const char* action, const std::string& bytes) {
  std::printf("%-40s %6zu bytes", action, bytes.size());
  for (int bps : {2400, 9600, 33600}) {
    std::printf("  %7.3f s @%5d", bytes.size() * 10.0 / bps, bps);
  }
  std::printf("\n");
}

// A fresh door with a dealt game (every random value 0) and its board sent.
struct Dealt {
  TestDoor t;
  std::string board;
  explicit Dealt(float drawCount) {
    t.OpenRemote();
    t.door.game.drawCount = drawCount;
    quentar::DealGame(t.door.game, t.door.player,
                      [&] { return t.random.Next(); });
    quentar::ShowBoard(t.door);
    board = t.TakeCallerBytes();
  }
};

std::string Move(const std::string& piles, char source,
                 const std::string& keys) {
  TestDoor t;
  t.OpenRemote();
  SetPiles(t.door.game, piles);
  t.door.game.gameScore = 51;
  SendKeys(t, keys);
  t.Run([&] { quentar::MoveCard(t.door, source); });
  return t.TakeCallerBytes();
}

}  // namespace

int main() {
  {
    Dealt d(3);
    Report("full board (new deal, R, after I)", d.board);
    quentar::DrawFromStock(d.t.door);
    Report("three-card draw", d.t.TakeCallerBytes());
  }
  {
    Dealt d(1);
    quentar::DrawFromStock(d.t.door);
    Report("one-card draw", d.t.TakeCallerBytes());
  }
  {
    TestDoor t;
    t.OpenRemote();
    t.door.game.drawCount = 3;
    SetPiles(t.door.game, "8:AHAC2H2C3H3C4H4C5H5C");
    quentar::DrawFromStock(t.door);
    Report("waste turned over", t.TakeCallerBytes());
  }
  Report("move: top of a run to its foundation",
         Move("A:AH2H3H4H5H6H 3:KC|9H8S7H", '3', "0"));
  Report("move: run of three to a column, turn-up",
         Move("3:QD2S|9H8S7H 4:4H|TC", '3', "4"));
  Report("move: waste to a column", Move("4:TC 8:2H9H", '8', "4"));
  Report("move: refused", Move("3:9H8S7H 4:9D", '3', "4"));

  const std::string allButKing =
      "A:AH2H3H4H5H6H7H8H9HTHJHQHKH B:AD2D3D4D5D6D7D8D9DTDJDQDKD "
      "C:AS2S3S4S5S6S7S8S9STSJSQSKS D:AC2C3C4C5C6C7C8C9CTCJCQC 1:KC";
  std::string win = Move(allButKing, '1', "0Y3");
  size_t question = win.find("\x1b[17;35H");
  Report("win: 52nd card, aces and message", win.substr(0, question));
  Report("win: with the question and next board", win);
  return 0;
}
