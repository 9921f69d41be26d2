// The door's open shared file (QUENTAR.USR and the league's files), as
// OpenRecords hands it out over a locked descriptor.
//
// - Reads are complete or give 62 (with what was there); a negative offset
//   gives 5. Writes write every byte at the offset.
// - Sync is fdatasync: the data, not the times.
// - ReplaceAll writes ".NAME.<pid>.<n>.tmp" beside the file (beside the
//   file a link leads to; platform/posix/files/temporaries.h), gives it the
//   file's owner, group and permissions (refused with 57 when it cannot:
//   the nodes must go on writing the file), syncs it, checks that the path
//   still names the locked file, renames it over the file and syncs the
//   directory.
// - Every failure names the path the file was opened by.
// - Destroying it closes the file and so releases the lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace quentar {

// Takes over `fd`, the open and locked file at `path`. `lengthAtLock` is
// its length as a stat under the lock found it (-1: not known): Length
// gives it without asking again until this file is written (a cache for the
// pass's life until its first change), since no other node writes while
// the lock is held.
std::unique_ptr<RecordFile> PosixRecordFileOver(int fd, std::string path,
                                                int64_t lengthAtLock = -1);

}  // namespace quentar
