#include "platform/posix/files/case_lookup.h"

#include <dirent.h>
#include <strings.h>

#include <cerrno>

namespace quentar {
namespace {

PathStat StatOf(const std::string& path) {
  PathStat s;
  if (stat(path.c_str(), &s.st) != 0) s.err = errno;
  return s;
}

// The first name of `dir` in byte order that is `name` in another letter
// case ("" when there is none); false when the directory cannot be listed.
// `st` gets the directory's stat.
bool OtherCase(const std::string& dir, const std::string& name,
               std::string& other, struct stat& st) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  other.clear();
  const bool known = fstat(dirfd(d), &st) == 0;
  while (const dirent* entry = readdir(d)) {
    const std::string_view n = entry->d_name;
    if (n != name && strcasecmp(entry->d_name, name.c_str()) == 0 &&
        (other.empty() || other > n)) {
      other = n;
    }
  }
  closedir(d);
  return known;
}

}  // namespace

Found LookUpName(const std::string& path) {
  Found found;
  found.path = path;
  found.stat = StatOf(path);
  const std::string name = NameOf(path);
  if (found.stat.err != ENOENT || name.empty()) return found;
  struct stat entry;
  if (lstat(path.c_str(), &entry) == 0) return found;  // a dangling link
  std::string other;
  if (!OtherCase(ParentOf(path), name, other, found.dir)) return found;
  if (other.empty()) {
    found.nowhere = true;
    return found;
  }
  found.path = Beside(path, other);
  found.stat = StatOf(found.path);
  return found;
}

std::string SpellingOf(const std::string& path) {
  const std::string name = NameOf(path);
  // "." and ".." have no other spelling: the directory itself or nothing.
  if (name.empty() || name == "." || name == "..") return path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return path;
  std::string other;
  if (!OtherCase(ParentOf(path), name, other, st) || other.empty()) {
    return path;
  }
  return Beside(path, other);
}

}  // namespace quentar
