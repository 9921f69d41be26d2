// The files the door shares with a mailer (binkd) that runs as a user of
// its own, in the group of its spool directories: packets and busy flags
// created new, flow files appended to, received files read; and a secret
// created for the door's user alone. Anyone who may write those
// directories may plant a link or a FIFO under a name the door will use,
// so nothing here follows a link, waits on an open, or writes a file it
// did not check.
//
// - CreateForMailer: open(O_CREAT | O_EXCL | O_NOFOLLOW), so anything
//   already under the name (a link too) gives 55 and stays untouched. The
//   new file gets its directory's group (already so in a setgid
//   directory; else fchown, which the door may do for a group it is in)
//   and group read and write whatever the umask: the mailer reads, empties
//   and removes what the door queues. A file that cannot be given the
//   group is removed again: 75, the message naming the fix.
// - AppendForMailer: open(O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK),
//   then fstat: only a regular file with no other name (no hard link into
//   another file) gets the bytes, in one write; a link or anything else is
//   54. A missing file is made as CreateForMailer makes one; one of the
//   door's user without group read and write gets them.
// - ReadReceived: open(O_RDONLY | O_NOFOLLOW | O_NONBLOCK), then fstat: a
//   regular file of at most `most` bytes is read whole; a link or anything
//   else is 54 and a larger file 6, without a byte read.
// - CreatePrivate: as CreateForMailer, but owner read and write only
//   (0600 whatever the umask), and synced.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace quentar {

// Each takes the path as the file system joined it (absolute or from the
// working directory).
Status CreateForMailerAt(const std::string& path, std::string_view bytes);
Status AppendForMailerAt(const std::string& path, std::string_view bytes);
Status ReadReceivedAt(const std::string& path, size_t most, std::string& out);
Status CreatePrivateAt(const std::string& path, std::string_view bytes);

}  // namespace quentar
