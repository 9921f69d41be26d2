// The hidden temporaries a file is replaced through: ".NAME.<pid>.<n>.tmp"
// beside the file, written, synced and renamed over it, so that a reader
// sees the old file or the new one, never half of one.
//
// - CreateTemporary first removes the temporaries of that same file left
//   by a door that was killed (the pid in the name no longer runs:
//   kill(pid, 0) gives ESRCH); a running process's, this one's, and
//   anything not named so or not a regular file are left alone. Then it
//   creates a new one with O_EXCL (0664 less the umask), unique to this
//   process and attempt.
// - SyncDirectory makes a rename in a directory last through a crash.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/posix/files/fd.h"

namespace quentar {

// The pid in `entry` when it is a temporary of the file `name`, else 0.
pid_t TemporaryOwner(const std::string& entry, const std::string& name);

// The path of the new temporary beside `target` in `temp`, open for
// writing in `fd`. 0 or the errno.
int CreateTemporary(const std::string& target, std::string& temp, Fd& fd);

void SyncDirectory(const std::string& dir);

}  // namespace quentar
