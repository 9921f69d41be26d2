// quentar --check CONFIG...: the sysop's check of a set-up, to run as the
// board's user (the one that runs the nodes) in the door's directory,
// after setting the door up or changing anything.
//
// Each configuration is read as a visit reads it, and every item a visit
// will need (records/set_up.h CheckSetUp) gets one line: "ok" and what was
// found, or "WRONG", what is wrong and the fix. The first line names the
// user and group the check ran as and the door's directory; run as root
// (which may write any file) it adds a note to run the check as the
// board's user too. A last line sums up. Nothing is changed: no file is
// created, no lock is held longer than one read of the user file.
//
// Exit status: 0 when every item of every configuration is ok, 1
// otherwise (and for no configuration given: the usage on output.err).
#pragma once

#include "platform/platform.h"
#include "session/sysop_command.h"

namespace quentar {

// argv[1] is "--check"; the configurations follow. Uses io.clock and
// io.files only; the report goes to output.out (session/sysop_command.h),
// each configuration's items a table of "ok" or "WRONG" and the item
// (records/set_up.h CheckLines). Never throws.
int RunCheck(int argc, const char* const* argv, Platform& io,
             CommandOutput& output);

}  // namespace quentar
