// The league's part of quentar --check (admin/check.h), when QUENTAR.LGC
// is in the door's directory: every line of it read as the league
// commands read it, the board's key, the inbound and the outbound (each a
// directory the door may list and write, whose group may read and write
// it, and in which the files the door makes get that group), the league
// bulletins' paths, and, when QUENTAR.LGC names the mailer's configuration
// (mailer_config), that binkd keeps the files of sessions without a
// password out of the league's inbound. Nothing is changed.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quentar {

// Appends the league's lines to `out` ("  ok     ..." or "  WRONG  ...
// Fix: ...", under a "QUENTAR.LGC:" line), counting them in `items` and
// the wrong ones in `problems`. Nothing when there is no league.
void CheckLeague(FileSystem& files, Probes& probes, std::string& out,
                 int& items, int& problems);

}  // namespace quentar
