/*
 * Keeps a short list of successful looks, oldest first: Note replaces a path's entry at the end,
 * Find answers from entries still fresh, and Forget drops them by file name.
 */
#include "platform/posix/recent_looks.h"

#include <algorithm>

#include "platform/posix/paths.h"
#include "text/numbers.h"

namespace quentar {

const Found* RecentLooks::Find(const std::string& path, double now) const {
  for (const Look& look : looks_) {
    // A clock set back puts now before at; the look is then passed over, not kept alive longer.
    if (look.path == path && now >= look.at &&
        now - look.at < kLookStandsSeconds) {
      // Points into looks_: use it before the next Note or Forget.
      return &look.found;
    }
  }
  return nullptr;
}

void RecentLooks::Forget(const std::string& path) {
  const std::string name = UpperAscii(NameOf(path));
  looks_.erase(std::remove_if(looks_.begin(), looks_.end(),
                              [&](const Look& l) {
                                return UpperAscii(NameOf(l.path)) == name ||
                                       UpperAscii(NameOf(l.found.path)) == name;
                              }),
               looks_.end());
}

void RecentLooks::Note(const std::string& path, const Found& found,
                       double now) {
  // Dropped before the check below, so a path now missing loses its earlier look too.
  looks_.erase(std::remove_if(looks_.begin(), looks_.end(),
                              [&](const Look& l) { return l.path == path; }),
               looks_.end());
  // Only a file found under the very name asked: a file made meanwhile
  // under that name would win over another spelling.
  if (found.stat.err != 0 || found.path != path) return;
  if (looks_.size() >= kMostLooks) looks_.erase(looks_.begin());
  looks_.push_back(Look{path, found, now});
}

}  // namespace quentar
