// What a failing file call leaves behind: the door's error code for the
// system's errno, and the note that the call's Status carries out.
// The one place where errno becomes a door error code.
//
// - ErrorCodeForErrno maps errno alone. CodeFor also tells a missing
//   directory on the way (76) from a missing file (53): POSIX reports both
//   as ENOENT.
// - Note records "DOING /absolute/path: WHY" in a FailureNote and returns
//   the code given; Failed does so with the system's words for an errno
//   and CodeFor's code. A refused permission (EACCES, EPERM, EROFS) also
//   records the Denial: the file, or its directory when the file is not
//   there yet, and whether it was being read.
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

// What the last failing call said and whether its permissions refused it,
// until the public call that made it hands it out (Reported).
struct FailureNote {
  std::string text;
  Denial denial;
};

// The reasons the door gives in its own words.
inline constexpr char kNotRegular[] = "Not a regular file";
inline constexpr char kHeldElsewhere[] = "held by another node";

// ErrorCodeForErrno, except that ENOENT for a path whose directory is
// missing (or not a directory) gives 76.
ErrorCode CodeFor(int err, const std::string& path);

// Records in `slot` what failed, on which file and why, and returns `code`.
ErrorCode Note(FailureNote& slot, std::string_view doing,
               const std::string& path, std::string_view why, ErrorCode code);

// A failed system call: the system's words and CodeFor's code. A refused
// permission also says what needs the access.
ErrorCode Failed(FailureNote& slot, std::string_view doing,
                 const std::string& path, int err);

// What a public call gives back: success for 0, else `code` with the note's
// text and denial. Takes the note either way, so that no call's failure is
// handed out by a later one.
Status Reported(FailureNote& slot, ErrorCode code);

}  // namespace quentar
