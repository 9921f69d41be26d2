// Waiting for another node's lock on a shared file, fairly and within a
// deadline.
//
// - A waiter sleeps in the kernel's own wait for the flock, so that it
//   takes the lock the moment it is let go instead of finding it busy
//   again at its next look. At the deadline a timer signal of this thread
//   (SIGRTMIN, its handler does nothing and is left installed) interrupts
//   the wait, and again every 10 ms after, in case the first came just
//   before the wait began.
// - Turns: a node whose lock is busy first takes a byte lock of its own
//   kind (an open-file-description lock on kTurnByte of the same file,
//   which flock does not see) and keeps it while it waits for the flock. A
//   node that finds the flock free takes it at once but gives it back and
//   queues when someone holds the turn, so a node that takes the lock
//   pass after pass (a long purge) lets a waiting node in between two of
//   its passes, and readers coming one after another cannot keep a writer
//   out.
// - Only the door's own files are locked so: a byte lock never conflicts
//   with the flocks of older doors on the same file (they barge in as they
//   always did, and are waited for).
#pragma once

namespace quentar {

// The byte that stands for a waiting node's turn: far past any data.
inline constexpr long long kTurnByte = 1LL << 50;

// Takes a flock of `how` (LOCK_SH or LOCK_EX) on fd, waiting until
// `deadline` (MonotonicNow seconds) at most. 0, EWOULDBLOCK when the
// deadline came first (at once when it has passed), or the errno of a
// failing call. fd must be open for writing (the turn is a write lock).
int LockWithin(int fd, int how, double deadline);

}  // namespace quentar
