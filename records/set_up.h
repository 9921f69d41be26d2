// The door's set-up, checked before a caller meets a mistake in it. The
// same looks serve `quentar --check` (admin/check.h), which goes through
// every item, and each visit, which before its title screen looks at what
// it will need later (PLAYER.DOC, the bulletins' directories, the door's
// directory and the user file) and tells the sysop of a problem without
// changing the visit.
//
// Nothing here creates, changes or locks anything, except that the whole
// check reads the user file in one pass under the shared lock, and reads
// the dropfile, as a visit reads them. Paths are shown absolute. Every
// problem says what is wrong and how to mend it; a file whose problem is
// its permissions is never to be deleted, so no fix says so.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "session/facts.h"
#include "session/errors.h"

namespace quentar {

// One thing the door needs: ok, or wrong with the fix.
struct SetUpItem {
  bool ok = true;
  std::string text;  // what was found ("PLAYER.DOC /x/PLAYER.DOC is ...")
  std::string fix;   // how to mend it; empty when ok
};

// The cheap looks of a visit, on the configuration as read, after the
// check-in (which has opened QUENTAR.USR for reading and writing, or ended
// the visit): the door's directory can be written, PLAYER.DOC is a readable
// regular file, and each bulletin's directory exists and can be written
// and its path is no directory or device. Whether a file there is a
// bulletin is read by the replace at the end (and by CheckSetUp), not here:
// a visit's start reads no bulletin.
// The visit shows and logs the problems (visit/session.h).
std::vector<SetUpItem> CheckWhatAVisitNeeds(Probes& probes,
                                            const Config& config);

// Every item of `quentar --check` for the configuration at configPath,
// read into `config` (a missing or short file is the one item). Adds to
// the visit's looks: QUENTAR.USR of whole 75-byte records with valid dates
// (with the number of players), the dropfile (its directory; when it is
// there, the reader that takes it, the caller's name and minutes), each
// bulletin is not a device, a directory, one of the door's own files or a
// file that is no bulletin (only what is wrong is said of a bulletin that
// is), lines 6 and 12 are numbers alone (an odd value says how it is read)
// and line 6 is above 0, line 9 and (when it is not "Y") the serial device
// opens, QUENTAR.USR, QUENTAR.ERR and QUENTAR.LOG can be written or made.
std::vector<SetUpItem> CheckSetUp(FileWork work, const std::string& configPath,
                                  Config& config);

// "the problem. Fix: the fix" as one line, with every byte a terminal acts
// on shown as "?" (paths and lines come from the configuration).
std::string SetUpLine(const SetUpItem& item);

// The lines of a check (`quentar --check`, and the league's part of it,
// league/check.h), one a row: the verdict ("ok", "WRONG" or "note") in a
// column as wide as "WRONG", then what was found; indented two blanks, in
// the sysop's commands' one table layout (text/table.h).
std::string CheckLines(const std::vector<std::vector<std::string>>& rows);

}  // namespace quentar
