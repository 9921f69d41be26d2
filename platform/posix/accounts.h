// The names of users and groups, for the set-up checks and the error log
// (who the door runs as, who owns a path it may not use), read from the
// account files themselves and never through the C library's name service:
// the program is linked whole, and the name service would need the shared
// modules of the very C library it was linked with. A user or group that
// only a directory service knows reads as its number, as an unknown one
// always has.
#pragma once

#include <cstddef>
#include <string>

namespace quentar {

inline constexpr const char* kPasswdFile = "/etc/passwd";
inline constexpr const char* kGroupFile = "/etc/group";
inline constexpr std::size_t kAccountLineBytes = 4096;

// The name on the first line of accountFile (the passwd or the group
// format: NAME:PASSWORD:NUMBER:...) whose number is `number`; the number in
// decimal when no line has it or the file cannot be read. Comment lines,
// the "+" and "-" lines of the old NIS compatibility and lines with an empty
// name or a number field that is not a decimal number are passed over. Only
// a regular file is read (opened without waiting), and of each line only
// its first kAccountLineBytes bytes count.
std::string AccountName(const std::string& accountFile, unsigned long number);

}  // namespace quentar
