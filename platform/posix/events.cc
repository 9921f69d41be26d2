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
  // What the door sent since the last wait leaves now, in one write a side.
  if (console_ != nullptr) console_->Flush();
  if (line_ != nullptr) line_->Flush();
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
  int lineFd = -1;
  if (line_ != nullptr) {
    bool had = line_->HasPending();
    line_->Drain();
    fresh = fresh || (!had && line_->HasPending());
    lineFd = line_->InputFd();
  }
  if (fresh) return;
  double wait = std::max(maxSeconds, 0.0);
  if (console_ != nullptr) {
    double expiry = console_->SecondsToKeyExpiry();
    if (expiry >= 0) wait = std::min(wait, expiry);
  }
  pollfd fds[2];
  nfds_t count = 0;
  for (int fd : {console_ != nullptr ? console_->InputFd() : -1, lineFd}) {
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
  }
  // Rounded up, so that a deadline is not missed by a hair and polled again.
  int ms = static_cast<int>(std::ceil(std::min(wait, 3600.0) * 1000.0));
  poll(count > 0 ? fds : nullptr, count, ms);  // EINTR: a signal, return
}

}  // namespace quentar
