/*
 * Asks what the next game needs; AskPlayAgain returns only on a yes, and otherwise leaves by a
 * thrown VisitEnd.
 */
#include "visit/questions.h"

#include <string>

#include "render/questions.h"
#include "session/terminal.h"
#include "visit/goodbye.h"

namespace quentar {

void AskPlayAgain(Door& door) {
  if (door.player.playsToday == door.config.playsPerDayLimit) {
    // Throws, so the question below is not asked once the two counts are equal.
    ShowOutOfPlays(door);
  }
  Frame question;
  DrawPlayAgainQuestion(question);
  Paint(door, question);
  std::string key = GetKey(door, "YNyn");
  if (key != "Y" && key != "y") EndVisitWith(EndCause::kDeclined);
  AskDrawMode(door);
}

void AskDrawMode(Door& door) {
  Frame question;
  DrawDrawModeQuestion(question);
  Paint(door, question);
  door.game.drawCount = GetKey(door, "13") == "1" ? 1 : 3;
}

}  // namespace quentar
