#include "platform/posix/events.h"

#include <poll.h>

#include <algorithm>
#include <cmath>

#include "platform/posix/console.h"
#include "platform/posix/line.h"

namespace quentar {

PosixEvents::PosixEvents(PosixConsole* console, PosixLine* line)
    : console_(console), line_(line) {}

void PosixEvents::WaitForInput(double maxSeconds) {
  // What the door sent since the last wait leaves now, in one write a side:
  // the caller's first, who is waiting for it.
  if (line_ != nullptr) line_->Flush();
  if (console_ != nullptr) console_->Flush();
  if (HangUpSignalArrived()) return;
  // Input taken in by this very Drain would not wake poll: return for it at
  // once. Input seen before and not yet used (a pause does not read keys)
  // must not wake the wait again and again.
  bool fresh = false;
  if (console_ != nullptr) {
    bool had = console_->HasKey();
    console_->Drain();
    fresh = !had && console_->HasKey();
  }
  if (line_ != nullptr) {
    bool had = line_->HasPending();
    line_->Drain();
    fresh = fresh || (!had && line_->HasPending());
  }
  if (fresh) return;
  double wait = std::max(maxSeconds, 0.0);
  if (console_ != nullptr) {
    double expiry = console_->SecondsToKeyExpiry();
    if (expiry >= 0) wait = std::min(wait, expiry);
  }
  pollfd fds[3];
  int keys = console_ != nullptr ? console_->PollFds(fds) : 0;
  int line = line_ != nullptr ? line_->PollFds(fds + keys) : 0;
  auto count = static_cast<nfds_t>(keys + line);
  // Rounded up, so that a deadline is not missed by a hair and polled again.
  int ms = static_cast<int>(std::ceil(std::min(wait, 3600.0) * 1000.0));
  int result = poll(count > 0 ? fds : nullptr, count, ms);  // EINTR: a signal
  // What poll saw is the next look at both: a key or a caller's byte that
  // woke it is read at once, and a side that stayed quiet is not asked again
  // straight away.
  if (console_ != nullptr) console_->NotePoll(fds, keys, result);
  if (line_ != nullptr) line_->NotePoll(fds + keys, line, result);
}

}  // namespace quentar
