/*
 * Hands control straight to EndProgram, which must not return here.
 */
#include "game/command_loop.h"

#include "session/session.h"

namespace quentar {
void RunCommandLoop(Door& door) { EndProgram(door, 0); }
void DrawFromStock(Door&) {}
}  // namespace quentar
