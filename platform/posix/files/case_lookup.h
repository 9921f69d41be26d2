// The other-case look-up: a name that is not in its directory under its
// exact spelling is looked for there in another letter case (files come
// from case-blind systems; the first such name in byte order when there are
// several). A name that is there exactly is asked of the disk under that
// name alone; the directory is listed, each time, only when it is not.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/posix/files/paths.h"

namespace quentar {

// A look-up's answer: the spelling, what stat said of it, and for a name
// that is in no case in its directory, that directory's stat.
struct Found {
  std::string path;  // as given, or the other-case spelling
  PathStat stat;
  bool nowhere = false;  // listed: in no case there
  struct stat dir {};    // the directory's, when nowhere
};

// stat of the path as given, else of its other-case spelling (a link that
// leads nowhere keeps the name as given).
Found LookUpName(const std::string& path);
// The spelling alone, as lstat sees names: the path as given when there is
// an entry of that name (even a link that leads nowhere), else the
// other-case spelling, else the path as given.
std::string SpellingOf(const std::string& path);

}  // namespace quentar
