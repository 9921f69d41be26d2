// What the last looks at paths found, for the looks and reads right behind
// them.
//
// A start-up asks after the same few paths twice within a millisecond: the
// configuration is read and then compared with the bulletins, the dropfile
// and PLAYER.DOC are compared and then read or looked at for the set-up
// report. A look that found a path there (its spelling and its stat)
// stands for kLookStandsSeconds for the identity checks, the set-up looks
// and the readers' check before their open. Why that is safe:
// - a path found missing, or found only in another letter case, is always
//   asked again, so a file made meanwhile under the name is never missed;
// - what a reader opens is checked again on its descriptor (a regular
//   file, platform/posix/regular_files.h), as it is after any stat;
// - every change the door makes forgets the looks, and writes, locks and
//   the check after a lock always ask the disk;
// - what is left is a file replaced by another node or the sysop within
//   that moment: the comparisons and the set-up report then see it as it
//   was a moment before, as they would have had they run a moment sooner.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/case_lookup.h"

namespace quentar {

inline constexpr double kLookStandsSeconds = 0.05;

class RecentLooks {
 public:
  // What a look at `path` found there within kLookStandsSeconds before
  // `now`; null when none did.
  const Found* Find(const std::string& path, double now) const;
  // Keeps what a look at `path` found, when it found a file under that
  // very name.
  void Note(const std::string& path, const Found& found, double now);
  // Forgets the looks at any path of the name of `path`, in any letter
  // case: a file of that name made, or written, changes what those find.
  void Forget(const std::string& path);
  void ForgetAll() { looks_.clear(); }

 private:
  struct Look {
    std::string path;
    Found found;
    double at = 0;
  };
  // The start-up's few paths: the oldest goes first beyond kMostLooks.
  static constexpr size_t kMostLooks = 16;
  std::vector<Look> looks_;
};

}  // namespace quentar
