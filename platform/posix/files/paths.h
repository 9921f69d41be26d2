// The path algebra of the file system, by the text of a path; only
// WorkingDirectory, Absolute, RealPath and FollowLinks ask the system.
//
// - ParentOf: the directory part ("." for a bare name, "/" at the root).
//   NameOf: the last part ("" for a path ending in '/'). Beside: a name in
//   the directory of a path, without a "./" for a bare name.
// - Joined: a relative path taken from baseDir (as it is when baseDir is
//   empty); an absolute one as it is.
// - Absolute: the path against the working directory, for the error log and
//   for comparisons. Tidied: ".", ".." and repeated slashes taken out of an
//   absolute path by the text alone. RealPath: the kernel's realpath, ""
//   when it fails.
// - FollowLinks follows a chain of symbolic links to the path it ends at.
#pragma once

#include <sys/stat.h>

#include <string>

namespace quentar {

// What stat (or lstat) said of a path: 0 and its result, or its errno.
struct PathStat {
  int err = 0;
  struct stat st {};
};

// Links followed before a chain counts as a loop (the kernel's own limit).
inline constexpr int kMostLinkHops = 40;

std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);
std::string Beside(const std::string& path, const std::string& name);
std::string Joined(const std::string& baseDir, const std::string& path);

// getcwd, or "." when it fails.
std::string WorkingDirectory();
std::string Absolute(const std::string& path);
// "/a/./b//c/../d" as "/a/b/d"; ".." at the root stays there.
std::string Tidied(const std::string& absolute);
std::string RealPath(const std::string& path);

// Follows `path` while it is a symbolic link, to the path of the file the
// chain ends at (which need not exist: a dangling link names the file to
// create). 0 or the errno (ELOOP for a chain that does not end). `last`,
// when given, gets the lstat of `end` (ENOENT when it is not there): what
// stat would say of it, since it is no link.
int FollowLinks(const std::string& path, std::string& end,
                PathStat* last = nullptr);

}  // namespace quentar
