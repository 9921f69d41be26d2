#include "visit/goodbye.h"

#include "render/goodbye.h"
#include "session/terminal.h"

namespace quentar {

void ShowOutOfPlays(Door& door) {
  Frame screen;
  DrawOutOfPlays(screen, door.config);
  Paint(door, screen);
  WaitAnyKey(door);
  EndVisitWith(EndCause::kOutOfPlays);
}

}  // namespace quentar
