// Work that must not hold up the board: after a visit's goodbye, the league
// run goes on in a process of its own while the door exits at once and the
// board takes the caller back.
#pragma once

#include <functional>

namespace quentar {

// Runs `work` in a grandchild that is its own session's leader, with
// standard input, output and error on /dev/null and every other
// descriptor closed (the caller's connection included), so the board
// never waits on it and it never reaches the caller. Returns once the
// intermediate child has exited (at once): false when it could not be
// started. The grandchild ends with work's status, without running this
// process's exit handlers or destructors.
bool RunDetached(const std::function<int()>& work);

}  // namespace quentar
