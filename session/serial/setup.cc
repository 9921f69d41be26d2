#include "session/serial/setup.h"

namespace quentar {
int FlowControlFor(const Config&) { return 1; }
int FossilPortFor(const Config&) { return 0; }
int UartPortFor(const Config&) { return 0; }
int InterruptLineFor(const Config&) { return 0; }
void OpenChannels(Door& door) { door.visit.consoleChannelOpen = true; }
}  // namespace quentar
