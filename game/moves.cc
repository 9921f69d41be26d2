#include "game/moves.h"

#include <string>

#include "game/cards.h"
#include "game/scoring.h"
#include "render/board.h"
#include "render/card_art.h"
#include "session/terminal.h"

namespace quentar {

namespace {

constexpr int kWaste = 8;

int Count(const GameState& game, int pile) {
  return CardCount(game.faceDown[pile]) + CardCount(game.faceUp[pile]);
}

void TurnUp(GameState& game, int column) {
  std::string& down = game.faceDown[column];
  if (!game.faceUp[column].empty() || down.empty()) return;
  game.faceUp[column] = down.substr(down.size() - 2);
  down.erase(down.size() - 2);
}

// Whether card m may go onto the top of column t.
bool FitsColumn(const GameState& game, const std::string& m, int t) {
  const std::string& target = game.faceUp[t];
  if (target.empty()) return RankValue(m) == 13;
  std::string x = TopCard(target);
  return ColourLetter(m) != ColourLetter(x) && RankValue(m) == RankValue(x) - 1;
}

// The source's top card after cards left it (or again in place), with
// `blankRows` rows wiped below it; the empty picture when nothing is left.
void RedrawSource(Door& door, int s, int blankRows) {
  GameState& game = door.game;
  char pile = static_cast<char>('0' + s);
  if (game.faceUp[s].empty() && game.faceDown[s].empty()) {
    GotoPile(door, pile, 0);
    DrawCard(door, "NK", blankRows);
    return;
  }
  TurnUp(game, s);
  GotoPile(door, pile, Count(game, s) - 1);
  DrawCard(door, TopCard(game.faceUp[s]), blankRows);
}

void PlayToFoundation(Door& door, int s) {
  GameState& game = door.game;
  std::string m = TopCard(game.faceUp[s]);
  int f = FoundationIndex(m);
  if (f != 0 && RankValue(m) == RankValue(TopCard(game.foundation[f])) + 1) {
    game.foundation[f] += m;
    GotoPile(door, static_cast<char>('A' + f - 1), 0);
    DrawCard(door, m, 0);
    game.faceUp[s].erase(game.faceUp[s].size() - 2);
    game.gameScore += 1;
    AddCapped(door.player.totalScore, 1);
    ShowScore(door);
    // After a win this game is gone; the steps below act on the next one.
    if (GameWon(game)) CelebrateWin(door);
  }
  RedrawSource(door, s, 1);
}

void PlayWasteToColumn(Door& door, int t) {
  GameState& game = door.game;
  std::string& waste = game.waste();
  std::string m = TopCard(waste);
  if (!FitsColumn(game, m, t)) return;
  game.faceUp[t] += m;
  waste.erase(waste.size() - 2);
  GotoPile(door, static_cast<char>('0' + t), Count(game, t) - 1);
  DrawCard(door, m, 0);
  GotoPile(door, '8', 0);
  DrawCard(door, waste.empty() ? std::string("NK") : TopCard(waste), 0);
}

void MoveRun(Door& door, int s, int t) {
  GameState& game = door.game;
  std::string run = game.faceUp[s];
  if (!FitsColumn(game, run.substr(0, 2), t)) return;
  // A king into an empty column starts at its top row.
  int base = game.faceUp[t].empty() ? 0 : Count(game, t);
  int w = CardCount(run);
  game.faceUp[t] += run;
  game.faceUp[s].clear();
  char target = static_cast<char>('0' + t);
  for (int j = 0; j < w; ++j) {
    GotoPile(door, target, base + j);
    DrawCard(door, run.substr(2 * j, 2), 0);
  }
  RedrawSource(door, s, w);
}

}  // namespace

void MoveCard(Door& door, char source) {
  int s = source - '0';
  if (s < 1 || s > kWaste || door.game.faceUp[s].empty()) return;

  Show(door, std::string("\x1b[0;1;33m\x1b[12;20HMove \x1b[37m") + source);
  Show(door, "\x1b[33m\x1b[13;20HTo: \x1b[37m");
  std::string key = GetKey(door, kTargetKeys);
  int t = key.size() == 1 ? key[0] - '0' : s;

  if (t == 0) {
    PlayToFoundation(door, s);
  } else if (t != s && t >= 1 && t <= 7) {
    if (s == kWaste) {
      PlayWasteToColumn(door, t);
    } else {
      MoveRun(door, s, t);
    }
  }

  if (s == kWaste) ShowWasteCount(door);
  Show(door, "\x1b[0m\x1b[12;20H      ");
  Show(door, "\x1b[13;20H     ");
}

}  // namespace quentar
