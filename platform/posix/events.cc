#include "platform/posix/events.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/posix/console.h"
#include "platform/posix/line.h"

namespace quentar {
namespace {

// How long the console's copy of a screen waits behind the caller's, unless
// input comes first: long enough for the caller's side to have run,
// unnoticeable on the console.
constexpr double kConsoleLagSeconds = 0.0005;

}  // namespace

PosixEvents::PosixEvents(PosixConsole* console, PosixLine* line)
    : console_(console), line_(line) {}

void PosixEvents::WaitForInput(double maxSeconds) {
  // What the door sent since the last wait leaves now, in one write a side:
  // the caller's first, who is waiting for it. The console's copy follows
  // once the door has slept a moment: translating it and writing it to the
  // terminal (which wakes the kernel's terminal worker) right behind the
  // caller's bytes holds up the side that carries them to the caller.
  // A look at the line may have sent the caller's bytes already.
  bool callerSent = false;
  if (line_ != nullptr) {
    line_->Flush();
    callerSent = line_->SentSinceAsked();
  }
  if (console_ != nullptr && console_->HasQueued()) {
    // A key already taken in is answered without that pause.
    bool keyWaits =
        console_->HasKey() || (line_ != nullptr && line_->HasPending());
    if (callerSent && !keyWaits && !HangUpSignalArrived()) {
      Sleep(std::min(std::max(maxSeconds, 0.0), kConsoleLagSeconds), false);
    }
    console_->Flush();
  }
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
  Sleep(std::max(maxSeconds, 0.0), true);
}

void PosixEvents::Sleep(double seconds, bool wholeMilliseconds) {
  double wait = std::min(seconds, 3600.0);
  if (console_ != nullptr) {
    double expiry = console_->SecondsToKeyExpiry();
    if (expiry >= 0) wait = std::min(wait, expiry);
  }
  // Rounded up, so that a deadline is not missed by a hair and polled again.
  if (wholeMilliseconds) wait = std::ceil(wait * 1000.0) / 1000.0;
  pollfd fds[3];
  int keys = console_ != nullptr ? console_->PollFds(fds) : 0;
  int line = line_ != nullptr ? line_->PollFds(fds + keys) : 0;
  auto count = static_cast<nfds_t>(keys + line);
  double whole = std::floor(wait);
  long nanoseconds = std::min(std::lround((wait - whole) * 1e9), 999999999L);
  timespec timeout{static_cast<time_t>(whole), nanoseconds};
  // EINTR: a signal.
  int result = ppoll(count > 0 ? fds : nullptr, count, &timeout, nullptr);
  // What poll saw is the next look at both: a key or a caller's byte that
  // woke it is read at once, and a side that stayed quiet is not asked again
  // straight away.
  if (console_ != nullptr) console_->NotePoll(fds, keys, result);
  if (line_ != nullptr) line_->NotePoll(fds + keys, line, result);
}

}  // namespace quentar
