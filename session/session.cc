/*
 * Ends a visit by closing the caller's line, then the console, and throwing ProgramEnd with the
 * status.
 */
#include "session/session.h"

#include "session/serial/port.h"

namespace quentar {
void RunSession(Door& door) { EndProgram(door, 0); }
void RequireAnsi(Door&) {}
void AskPlayAgain(Door&) {}
void AskDrawMode(Door&) {}
void EndProgram(Door& door, int status) {
  ClosePort(door);
  door.io.console->Close();
  throw ProgramEnd{status};
}
}  // namespace quentar
