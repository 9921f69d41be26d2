/*
 * Finds the spelling under which a path's last name really stands in its directory. Stat and
 * Spelling split the path, look at the names already kept without touching the disk, and turn to
 * Current only when the exact name is not confirmed. Current checks or renews the listing, and
 * OtherCase then picks the variant. The listings stay in one map from call to call, and the batch
 * number decides which of them need no further check.
 */
#include "platform/posix/case_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/posix/paths.h"

namespace quentar {
namespace {

PathStat StatOf(const std::string& path) {
  PathStat s;
  if (stat(path.c_str(), &s.st) != 0) s.err = errno;
  return s;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same directory with the same names: no entry was made, removed or
// renamed in between (each sets both times).
bool Unchanged(const struct stat& now, const struct stat& listed) {
  return now.st_dev == listed.st_dev && now.st_ino == listed.st_ino &&
         SameTime(now.st_mtim, listed.st_mtim) &&
         SameTime(now.st_ctim, listed.st_ctim);
}

double Seconds(const struct timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

bool CaseLookup::Listing::Has(const std::string& name) const {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Keeping the smallest match makes the answer independent of the order in which the directory was
// read: with Readme.txt and README.TXT there, readme.txt gives README.TXT, since E sorts before e.
// Empty when nothing matches.
std::string CaseLookup::Listing::OtherCase(const std::string& name) const {
  std::string best;
  for (const std::string& entry : names) {
    if (entry != name && strcasecmp(entry.c_str(), name.c_str()) == 0 &&
        (best.empty() || best > entry)) {
      best = entry;
    }
  }
  return best;
}

// The new number sets earlier checks apart, so a directory's first check in this batch asks the
// disk again.
CaseLookup::Batch::Batch(CaseLookup& lookup) : lookup_(lookup) {
  ++lookup_.batch_;
  lookup_.inBatch_ = true;
}

CaseLookup::Batch::~Batch() { lookup_.inBatch_ = false; }

const CaseLookup::Listing* CaseLookup::Kept(const std::string& dir) const {
  auto it = listings_.find(dir);
  return it == listings_.end() ? nullptr : &it->second;
}

const CaseLookup::Listing* CaseLookup::Current(const std::string& dir) {
  auto kept = listings_.find(dir);
  if (kept != listings_.end()) {
    Listing& listing = kept->second;
    // This comes before the settled test, so within a batch even an unsettled listing is used
    // again.
    if (inBatch_ && listing.checkedIn == batch_) return &listing;
    struct stat now;
    if (listing.settled && stat(dir.c_str(), &now) == 0 &&
        Unchanged(now, listing.dir)) {
      listing.checkedIn = batch_;
      return &listing;
    }
    // Dropped before the directory is opened, so that a failure below leaves no stale names
    // behind.
    listings_.erase(kept);
  }
  const int fd =
      open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  Listing fresh;
  struct timespec listedAt {};
  clock_gettime(CLOCK_REALTIME, &listedAt);
  // The stat is taken before the names: an entry made while they are read moves the times away
  // from those stored, and a later check notices. Taken afterwards, it could vouch for names that
  // were missed.
  bool read = fstat(fd, &fresh.dir) == 0;
  alignas(struct dirent64) char buffer[32768];
  while (read) {
    const ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the directory. An error leaves read false, and the half-read list is
    // dropped rather than taken for a full one.
    if (got <= 0) {
      read = got == 0;
      break;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      fresh.names.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  close(fd);
  if (!read) return nullptr;
  // Times with a fraction of a second come from a file system that keeps
  // them to a tick; whole seconds may be all one keeps (or two seconds).
  const bool fine = fresh.dir.st_mtim.tv_nsec != 0;
  // Times one second old at the listing count as settled when they have a fraction (limit 0.05),
  // but not when they are whole seconds (limit 3).
  const double settledBefore =
      Seconds(listedAt) - (fine ? kSettledSeconds : kSettledWholeSeconds);
  fresh.settled = Seconds(fresh.dir.st_mtim) < settledBefore &&
                  Seconds(fresh.dir.st_ctim) < settledBefore;
  fresh.checkedIn = batch_;
  Listing& stored = listings_[dir];
  stored = std::move(fresh);
  return &stored;
}

Found CaseLookup::Stat(const std::string& path) {
  Found found;
  found.path = path;
  const std::string name = NameOf(path);
  if (name.empty()) {
    found.stat = StatOf(path);
    return found;
  }
  const std::string dir = ParentOf(path);
  // The exact name first, unless the names kept say it is not there.
  const Listing* kept = Kept(dir);
  bool asked = false;
  // Kept names are unchecked here: a missing name only saves this stat, and Current confirms it
  // below.
  if (kept == nullptr || kept->Has(name)) {
    found.stat = StatOf(path);
    asked = true;
    if (found.stat.err == 0) return found;
    struct stat entry;
    if (found.stat.err != ENOENT && lstat(path.c_str(), &entry) == 0) {
      return found;  // there, but not to be followed or searched
    }
  }
  // Current may erase the entry that kept points to, so kept must not be used from here on.
  const Listing* now = Current(dir);
  if (now == nullptr || now->Has(name)) {
    if (!asked) found.stat = StatOf(path);
    return found;
  }
  const std::string other = now->OtherCase(name);
  if (other.empty()) {
    // The disk was never asked for this name, so the listing's answer is filled in as the error
    // stat would give.
    if (!asked) found.stat.err = ENOENT;
    found.nowhere = true;
    found.dir = now->dir;
    return found;
  }
  found.path = Beside(path, other);
  found.stat = StatOf(found.path);
  return found;
}

std::string CaseLookup::Spelling(const std::string& path) {
  const std::string name = NameOf(path);
  // "." and ".." have no other spelling: the directory itself or nothing.
  if (name.empty() || name == "." || name == "..") return path;
  const std::string dir = ParentOf(path);
  const Listing* kept = Kept(dir);
  if (kept == nullptr || kept->Has(name)) {
    struct stat entry;
    if (lstat(path.c_str(), &entry) == 0) return path;
  }
  const Listing* now = Current(dir);
  if (now == nullptr || now->Has(name)) return path;
  const std::string other = now->OtherCase(name);
  return other.empty() ? path : Beside(path, other);
}

}  // namespace quentar
