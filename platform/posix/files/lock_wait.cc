#include "platform/posix/files/lock_wait.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/clock.h"

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace quentar {
namespace {

// After the deadline the timer fires again this often, so that a signal
// that came just before the wait began is followed by another.
constexpr long kRepeatNanoseconds = 10'000'000;

extern "C" void OnLockTimer(int) {}

// Takes (F_WRLCK) or gives back (F_UNLCK) the turn; `wait` sleeps for it.
int Turn(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kTurnByte);
  lock.l_len = 1;
  return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// True when another open file holds the turn: a node is waiting.
bool SomeoneWaits(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kTurnByte);
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

timespec Span(double seconds) {
  timespec ts{};
  if (seconds <= 0) {
    ts.tv_nsec = 1;  // zero would disarm the timer
    return ts;
  }
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec =
      static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  return ts;
}

// Interrupts this thread's blocking calls at the deadline (and every 10 ms
// after it) while it exists. ok() is false when no timer could be made.
class Alarm {
 public:
  explicit Alarm(double deadline) {
    static const bool handled = [] {
      struct sigaction action {};
      action.sa_handler = OnLockTimer;
      sigemptyset(&action.sa_mask);
      action.sa_flags = 0;  // no SA_RESTART: the blocked flock must return
      return sigaction(SIGRTMIN, &action, nullptr) == 0;
    }();
    if (!handled) return;
    sigset_t timerSignal;
    sigemptyset(&timerSignal);
    sigaddset(&timerSignal, SIGRTMIN);
    pthread_sigmask(SIG_UNBLOCK, &timerSignal, &oldMask_);
    restoreMask_ = true;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGRTMIN;
    event.sigev_notify_thread_id = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    itimerspec when{};
    when.it_value = Span(deadline - MonotonicNow());
    when.it_interval.tv_nsec = kRepeatNanoseconds;
    if (timer_settime(timer_, 0, &when, nullptr) != 0) {
      timer_delete(timer_);
      return;
    }
    armed_ = true;
  }
  ~Alarm() {
    if (armed_) timer_delete(timer_);
    // A signal still pending meets the empty handler later: harmless.
    if (restoreMask_) pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
  }
  Alarm(const Alarm&) = delete;
  Alarm& operator=(const Alarm&) = delete;
  bool ok() const { return armed_; }

 private:
  timer_t timer_{};
  sigset_t oldMask_{};
  bool armed_ = false;
  bool restoreMask_ = false;
};

// Without a timer: short looks until the deadline (never expected on
// Linux, but a lock wait must end).
int LookUntil(int fd, int how, double deadline) {
  bool inTurn = false;
  for (;;) {
    if (!inTurn) {
      const int err = Turn(fd, F_WRLCK, false);
      inTurn = err != EAGAIN && err != EACCES;  // or no byte locks here
    }
    if (inTurn) {
      if (flock(fd, how | LOCK_NB) == 0) return 0;
      if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    }
    if (MonotonicNow() >= deadline) return EWOULDBLOCK;
    timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
  }
}

// Sleeps for the turn, then for the flock, until the deadline.
int WaitInTurn(int fd, int how, double deadline) {
  Alarm alarm(deadline);
  if (!alarm.ok()) return LookUntil(fd, how, deadline);
  // A file system without byte locks of this kind: the flock alone.
  while (int err = Turn(fd, F_WRLCK, true)) {
    if (err != EINTR) break;
    if (MonotonicNow() >= deadline) return EWOULDBLOCK;
  }
  while (flock(fd, how) != 0) {
    if (errno != EINTR) return errno;
    if (MonotonicNow() >= deadline) return EWOULDBLOCK;
  }
  return 0;
}

}  // namespace

int LockWithin(int fd, int how, double deadline) {
  // Free and nobody queued: taken at once, without a timer.
  if (flock(fd, how | LOCK_NB) == 0) {
    if (!SomeoneWaits(fd)) return 0;
    flock(fd, LOCK_UN);  // a waiting node goes first
  } else if (errno != EWOULDBLOCK && errno != EINTR) {
    return errno;
  }
  if (MonotonicNow() >= deadline) return EWOULDBLOCK;
  int err = WaitInTurn(fd, how, deadline);
  // The turn passes on as soon as the lock is this node's (or it gives up).
  Turn(fd, F_UNLCK, false);
  if (err == EAGAIN || err == EACCES) err = EWOULDBLOCK;
  return err;
}

}  // namespace quentar
