/*
 * Shows the closing screens of a visit. ShowOutOfPlays throws its end after a key; FinishSession
 * runs inside an end, and since its own key waits can throw another, it may run again from the
 * top.
 */
#include "visit/goodbye.h"

#include <string>
#include <vector>

#include "records/bulletins.h"
#include "render/goodbye.h"
#include "session/serial/port.h"
#include "session/terminal.h"

namespace quentar {

void ShowOutOfPlays(Door& door) {
  Frame screen;
  DrawOutOfPlays(screen, door.config);
  Paint(door, screen);
  WaitAnyKey(door);
  EndVisitWith(EndCause::kOutOfPlays);
}

void FinishSession(Door& door) {
  std::string answer;
  const EndMarks& ends = door.visit.ends;
  if (!CallerGone(door) && !ends.endedForInactivity && !ends.endedForTime) {
    Frame offer;
    DrawHighScoreOffer(offer);
    Paint(door, offer);
    answer = GetKey(door, "YNyn");
  }
  Frame clear;
  ClearForGoodbye(clear);
  Paint(door, clear);

  // A skipped offer leaves the answer empty, so the bulletin and its key wait are skipped as well.
  if (answer == "Y" || answer == "y") {
    Frame bulletin;
    DrawBulletinShown(bulletin,
                      ReadAnsiBulletin(FileWorkOf(door), door.config));
    Paint(door, bulletin);
    WaitAnyKey(door);
  }
  Paint(door, clear);

  Frame thanks;
  DrawThankYou(thanks, door.config);
  Paint(door, thanks);
  ClosePort(LineOf(door));
}

}  // namespace quentar
