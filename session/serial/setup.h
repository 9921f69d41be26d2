// Port set-up: opens the console channel and the caller's line once per
// visit, as configuration lines 7 to 10 and the dropfile's local flag say.
#pragma once

#include <string>

#include "session/door.h"

namespace quentar {

// Derived values of the set-up.
int FlowControlFor(const Config& config);        // 2 RTS/CTS, else 1
int FossilPortFor(const Config& config);         // decimal, rounded
int UartPortFor(const Config& config);           // hex when > 4, else decimal
int InterruptLineFor(const Config& config);      // decimal, rounded

// Opens both channels, or ends the program with "Fossil driver not present."
// (status 1) when the driver was asked for and is not there.
void OpenChannels(Door& door);

}  // namespace quentar
