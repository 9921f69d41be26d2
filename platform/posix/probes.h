// The set-up's looks at the machine on POSIX (Probes, platform/platform.h).
//
// - LookAt gives each path absolute, against the working directory as it
//   was at the first look (cwdCache_, kept for the probes' life: the door
//   never changes its directory, and the path only names the file to the
//   sysop).
// - LookAt resolves the name as the file system's readers do
//   (platform/posix/files/case_lookup.h); readable and writable by
//   faccessat with the effective ids, both asked at once and each alone
//   only when that is refused. A directory on the way that cannot be
//   searched makes the path missing, with the system's reason. The owner's
//   names are read (platform/posix/accounts.h) only for a path the door may
//   not read or write.
// - ProbeDevice: open(O_RDWR | O_NONBLOCK | O_NOCTTY), then close.
// - RunningAs: the effective user and group, named from the account files;
//   GroupNameOf names a group from them too.
// - SerialDeviceAt: from the kernel's list under sysTtyDir
//   (platform/posix/tty_listing.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/posix/tty_listing.h"

namespace quentar {

class PosixProbes : public Probes {
 public:
  // Relative paths are taken from baseDir (the working directory when
  // empty), as the file system takes them.
  explicit PosixProbes(std::string baseDir = "");
  PathFacts LookAt(const std::string& path) override;
  Status ProbeDevice(const std::string& path) override;
  Identity RunningAs() override;
  std::string GroupNameOf(int64_t groupId) override;
  std::string SerialDeviceAt(int ioAddress) override;
  std::string sysTtyDir = kSysTtyDir;

 private:
  // The working directory, asked at the first look that needs it.
  const std::string& WorkingDirectoryCache();

  std::string baseDir_;
  std::string cwdCache_;
};

}  // namespace quentar
