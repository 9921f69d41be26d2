// Opening the door's files: regular files only, and the shared ones locked
// under the name they were opened by.
//
// - OpenRegular refuses a path that leads (itself or through symbolic
//   links) to anything but a regular file with 54 before opening it, since
//   opening a device can do something of its own (a terminal raises its
//   lines, a FIFO without a writer waits). The open does not wait and takes
//   no controlling terminal, and the descriptor is checked again in case
//   the path changed in between; it is left non-blocking, which changes
//   nothing for a regular file (see regular_files.cc). `flags`
//   with O_CREAT create a missing file (0664 less the umask). A caller
//   that has just asked stat of the path (to find its spelling) passes
//   what it said, and the path is not asked again before the open: against
//   a change in between, the descriptor's own check after the open holds,
//   as it always has.
// - LockNamed opens as OpenRegular does and takes a flock, waiting for
//   other nodes in turn (platform/posix/files/lock_wait.h) until a deadline,
//   then
//   70. Once locked, the path must still name the file: one renamed over
//   it (a new season), removed or rotated meanwhile is let go and the path
//   opened again, so that nothing is ever written into a file that is no
//   longer the door's. Every lock of the door is taken so.
// - SameInode: the same device and inode.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/posix/files/paths.h"
#include "platform/posix/files/failure.h"
#include "platform/posix/files/fd.h"

namespace quentar {

// Opens `path` into `out`, a regular file or nothing; `opened` (when given)
// gets the open file's stat; `before`, when given, is what stat said of
// the path just now. A failure says it was `doing`.
Status OpenRegular(const std::string& path, int flags, std::string_view doing,
                   Fd& out, struct stat* opened = nullptr,
                   const PathStat* before = nullptr);

bool SameInode(const struct stat& a, const struct stat& b);

// OpenRegular with `flags` (and `before` for the first open), then
// flock(`how`) within `deadline` (of MonotonicNow). `held` is the locked
// file's stat, taken under the lock.
Status LockNamed(const std::string& path, int flags, int how, double deadline,
                 std::string_view doing, Fd& out, struct stat& held,
                 const PathStat* before = nullptr);

}  // namespace quentar
