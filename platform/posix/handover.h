// What the board handed over, looked at from outside: the state of an
// inherited socket, and how much of what the door wrote the caller's line
// has not taken yet.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace quentar {

// What standard input is, from a cache for the run filled by the first
// call (fstat; false when it is not open): the board hands it over and the
// door never puts another file there, so the line that takes it and the
// console that asks whether it is its own terminal share one answer.
bool CachedStandardInputStat(struct stat& st);

// An inherited descriptor as a caller's connection.
enum class HandedSocket {
  kConnected,  // a connected stream socket (TCP, or a local stream socket)
  kPeerGone,   // a stream socket that was connected and whose peer has
               // already reset or closed it: the caller hung up before the
               // door began
  kUnusable,   // anything else: not open, not a socket, not a stream
               // socket, never connected, listening
};

// Looks at fd without taking any byte from it. For kUnusable, *whyNot (when
// given) says why in the sysop's words: "descriptor 5 is not open", "... is
// a pipe, not a socket" (a regular file, a directory, a terminal, a
// character device, ...), "... is a socket that is not a stream (TCP) socket",
// "... is a socket that is not connected".
HandedSocket LookAtHandedSocket(int fd, std::string* whyNot);

// Bytes written to fd that the other side has not taken yet: a socket's
// send queue (SIOCOUTQ), a terminal's output queue (TIOCOUTQ), a pipe's
// unread bytes. -1 where the system cannot tell (a pseudo-terminal, whose
// reader's queue is out of sight, or another kind of file).
int UnsentBytes(int fd);

// Waits until the line on fd has taken what the door wrote, at most
// maxSeconds, so that a board which stops reading as soon as the door has
// exited still passes the goodbye on. Where the system cannot tell, a
// terminal gets until lingerUntil (a MonotonicNow time: the last write plus
// the bound) to pass the bytes on. Ends early when the line hangs up or
// `stop` says so (a hang-up signal).
void WaitUntilTaken(int fd, double maxSeconds, double lingerUntil,
                    const std::function<bool()>& stop);

}  // namespace quentar
