#include "visit/questions.h"

#include <string>

#include "visit/goodbye.h"
#include "session/terminal.h"

namespace quentar {

void AskPlayAgain(Door& door) {
  if (door.player.playsToday == door.config.playsPerDayLimit) {
    ShowOutOfPlays(door);
  }
  Show(door,
       "\x1b[17;35H\x1b[0;1;33mPlay another game \x1b[1;36m(Y/N)\x1b[1;33m?");
  std::string key = GetKey(door, "YNyn");
  if (key != "Y" && key != "y") EndVisitWith(EndCause::kDeclined);
  AskDrawMode(door);
}

void AskDrawMode(Door& door) {
  Show(door,
       "\x1b[18;25H\x1b[1;32mDo you wish to play 3 card draw or 1 card draw? "
       "\x1b[1;37m(3/1)");
  door.game.drawCount = GetKey(door, "13") == "1" ? 1 : 3;
}

}  // namespace quentar
