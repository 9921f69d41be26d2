#include "platform/posix/files/temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "platform/posix/files/paths.h"

namespace quentar {

pid_t TemporaryOwner(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  const std::string suffix = ".tmp";
  if (entry.size() <= prefix.size() + suffix.size() ||
      entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  std::string middle =
      entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  size_t dot = middle.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size() ||
      dot > 9) {
    return 0;
  }
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  std::string_view pid(middle.data(), dot);
  if (!digits(pid) || !digits(std::string_view(middle).substr(dot + 1))) {
    return 0;
  }
  long value = 0;
  for (char c : pid) value = value * 10 + (c - '0');
  return value <= INT_MAX ? static_cast<pid_t>(value) : 0;
}

namespace {

// Removes, in the directory of `target`, the temporaries of replaces of
// that file whose door is no longer running (killed before it could
// remove them). Those of a running process, this one's included, and
// anything else are left alone.
void RemoveDeadTemporaries(const std::string& target) {
  const std::string dir = ParentOf(target);
  const std::string name = NameOf(target);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;  // the temporary's own creation reports why
  std::vector<std::string> dead;
  while (dirent* e = readdir(d)) {
    pid_t pid = TemporaryOwner(e->d_name, name);
    if (pid <= 0 || pid == getpid()) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours
    dead.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& entry : dead) {
    std::string temp = Beside(target, entry);
    struct stat st;
    if (lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      unlink(temp.c_str());
    }
  }
}

}  // namespace

int CreateTemporary(const std::string& target, std::string& temp, Fd& fd) {
  RemoveDeadTemporaries(target);
  static std::atomic<unsigned> counter{0};
  const std::string name = NameOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = Beside(target, "." + name + "." + std::to_string(getpid()) + "." +
                              std::to_string(++counter) + ".tmp");
    fd.Reset(open(temp.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0664));
    if (fd.get() >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Makes the rename of a file in `dir` last through a crash.
void SyncDirectory(const std::string& dir) {
  Fd d(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) fsync(d.get());
}

}  // namespace quentar
