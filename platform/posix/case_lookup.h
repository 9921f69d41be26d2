// The other-case look-up: a name that is not in its directory under its
// exact spelling is looked for there in another letter case (files come
// from case-blind systems; the first such name in byte order when there are
// several). A name that is there exactly is always asked of the disk under
// that name; the directory is listed only when the name is not.
//
// A directory's names are kept once listed, so that a start that looks for
// the same missing files again and again (the bulletins, QUENTAR.ERR,
// PLAYER.DOC: compared, looked at, kept out of the log) lists it once. Why
// that is safe: every change to a directory's names (a file made, removed
// or renamed, by this node, another node or the sysop) sets the
// directory's modification and change times, so the names kept are used
// only while one stat of the directory shows the same device, inode and
// times as when it was listed; and only when those times were already
// settled at the listing, since two changes within one tick of a file
// system's clock can leave the same times: kSettledSeconds old by the
// machine's clock when they have a fraction of a second (a file system
// that keeps them to the kernel's tick, 10 ms at the coarsest, or exFAT's
// 10 ms), kSettledWholeSeconds when they are whole seconds (ext3 and FAT
// keep one or two). Otherwise the directory is listed again. The names
// only choose the spelling: what the door reads or opens is still asked of
// the disk under it.
//
// Within a Batch (the door's own files looked up together for one call),
// a directory checked once is not checked again.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/posix/paths.h"

namespace quentar {

// How old a directory's times must be at a listing for the listing to be
// used again.
inline constexpr double kSettledSeconds = 0.05;
inline constexpr double kSettledWholeSeconds = 3.0;

// A look-up's answer: the spelling, what stat said of it, and for a name
// that is in no case in its directory, that directory's stat.
struct Found {
  std::string path;  // as given, or the other-case spelling
  PathStat stat;
  bool nowhere = false;  // listed (or checked): in no case there
  struct stat dir {};    // the directory's, when nowhere
};

class CaseLookup {
 public:
  // stat of the path as given, else of its other-case spelling (a link
  // that leads nowhere keeps the name as given).
  Found Stat(const std::string& path);
  // The spelling alone, as lstat sees names: the path as given when there
  // is an entry of that name (even a link that leads nowhere), else the
  // other-case spelling, else the path as given.
  std::string Spelling(const std::string& path);

  // Between its making and its end, a directory already checked for this
  // batch is taken as it was.
  class Batch {
   public:
    explicit Batch(CaseLookup& lookup);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    CaseLookup& lookup_;
  };

 private:
  struct Listing {
    struct stat dir {};
    bool settled = false;
    unsigned checkedIn = 0;  // the batch it was last checked in
    std::vector<std::string> names;
    bool Has(const std::string& name) const;
    std::string OtherCase(const std::string& name) const;
  };
  // The names of `dir` as they are now, listed again when needed; null
  // when the directory cannot be listed.
  const Listing* Current(const std::string& dir);
  const Listing* Kept(const std::string& dir) const;

  std::map<std::string, Listing> listings_;
  unsigned batch_ = 0;
  bool inBatch_ = false;
};

}  // namespace quentar
