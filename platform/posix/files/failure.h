// The Status a failing file call gives back: the door's error code for the
// system's errno, and what failed. The one place where errno becomes a door
// error code.
//
// - ErrorCodeForErrno maps errno alone. CodeFor also tells a missing
//   directory on the way (76) from a missing file (53): POSIX reports both
//   as ENOENT.
// - FailedWith says "DOING /absolute/path: WHY" with the code given; Failed
//   says it with the system's words for an errno and CodeFor's code. A
//   refused permission (EACCES, EPERM, EROFS) also carries the Denial: the
//   file, or its directory when the file is not there yet, and whether it
//   was being read.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quentar {

// no such file (ENOENT) 53; no such directory (ENOTDIR) 76; permission
// denied or read-only (EACCES, EPERM, EROFS) 70; a lock held elsewhere
// (EWOULDBLOCK) 70; a directory for a file (EISDIR) 75; bad or too long name
// (EINVAL, ENAMETOOLONG) 64; disk full (ENOSPC, EDQUOT) 61; too many open
// files (EMFILE, ENFILE) 67; any other error 57. 0 gives 0.
ErrorCode ErrorCodeForErrno(int errnoValue);

// The reasons the door gives in its own words.
inline constexpr char kNotRegular[] = "Not a regular file";
inline constexpr char kHeldElsewhere[] = "held by another node";

// ErrorCodeForErrno, except that ENOENT for a path whose directory is
// missing (or not a directory) gives 76.
ErrorCode CodeFor(int err, const std::string& path);

// What failed, on which file and why, as the failure `code`.
Status FailedWith(std::string_view doing, const std::string& path,
                  std::string_view why, ErrorCode code);

// A failed system call: the system's words and CodeFor's code. A refused
// permission also says what needs the access.
Status Failed(std::string_view doing, const std::string& path, int err);

}  // namespace quentar
