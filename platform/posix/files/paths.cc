/*
 * Works on paths mostly as plain text, splitting at the last slash and joining with a new one, so
 * most of these functions give an answer even for files that do not exist. Absolute builds on
 * WorkingDirectory, and Tidied then folds the result without looking at links. FollowLinks instead
 * asks the system about one link at a time, using Beside to place each relative target next to the
 * link that held it.
 */
#include "platform/posix/files/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace quentar {

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A relative path taken from baseDir; an absolute one as it is.
std::string Joined(const std::string& baseDir, const std::string& path) {
  if (baseDir.empty() || path.empty() || path[0] == '/') return path;
  return baseDir + "/" + path;
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` in the directory of `path`, without a "./" for a bare name.
std::string Beside(const std::string& path, const std::string& name) {
  if (path.find('/') == std::string::npos) return name;
  return ParentOf(path) + "/" + name;
}

std::string WorkingDirectory() {
  std::string dir(PATH_MAX, '\0');
  if (getcwd(dir.data(), dir.size()) == nullptr) return ".";
  // getcwd ends its text with a null, so the first one in the zero-filled buffer marks the length.
  dir.resize(dir.find('\0'));
  return dir;
}

// The path against the working directory, for the error log and for
// comparisons.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd = WorkingDirectory();
  return (cwd == "/" ? "" : cwd) + "/" + path;
}

// "/a/./b//c/../d" as "/a/b/d", by the text alone; ".." at the root stays
// there.
std::string Tidied(const std::string& absolute) {
  std::vector<std::string> parts;
  size_t at = 0;
  // An `at` equal to the size is still a valid start: "/a/" yields a last empty part, which is
  // skipped.
  while (at <= absolute.size()) {
    size_t slash = absolute.find('/', at);
    if (slash == std::string::npos) slash = absolute.size();
    std::string part = absolute.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string tidy;
  for (const std::string& part : parts) tidy += "/" + part;
  return tidy.empty() ? "/" : tidy;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string text = real;
  free(real);  // realpath's own buffer
  return text;
}

int FollowLinks(const std::string& path, std::string& end, PathStat* last) {
  std::string at = path;
  // 40 links pass, since the 41st lstat sees the file itself; a 41st link gives ELOOP.
  for (int hops = 0; hops <= kMostLinkHops; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      end = at;
      if (last != nullptr) last->err = ENOENT;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      end = at;
      if (last != nullptr) {
        last->err = 0;
        last->st = st;
      }
      return 0;
    }
    std::string link(PATH_MAX, '\0');
    ssize_t n = readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    // readlink cuts a long target without an error, so a full buffer may hold only part of it.
    if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
    link.resize(static_cast<size_t>(n));
    at = link[0] == '/' ? link : Beside(at, link);
  }
  return ELOOP;
}

}  // namespace quentar
