#include "platform/posix/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/posix/console.h"
#include "platform/posix/line.h"

namespace quentar {
namespace {

volatile std::sig_atomic_t hangUpSignal = 0;

extern "C" void OnHangUpSignal(int) { hangUpSignal = 1; }

timespec Read(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return ts;
}

std::tm LocalNow(long& nanoseconds) {
  timespec ts = Read(CLOCK_REALTIME);
  nanoseconds = ts.tv_nsec;
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  return local;
}

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void Install(int signal, void (*handler)(int), struct sigaction& old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns with EINTR
  sigaction(signal, &action, &old);
}

}  // namespace

bool HangUpSignalArrived() { return hangUpSignal != 0; }

double SecondsOfDay(const std::tm& local, long nanoseconds) {
  double s = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
             nanoseconds / 1e9;
  // A leap second (tm_sec 60) must not reach 86400.
  return std::min(s, std::nextafter(86400.0, 0.0));
}

std::string DateText(const std::tm& local) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1,
                local.tm_mday, local.tm_year + 1900);
  return text;
}

double PosixClock::SecondsSinceMidnight() {
  long ns = 0;
  std::tm local = LocalNow(ns);
  return SecondsOfDay(local, ns);
}

double PosixClock::MonotonicSeconds() {
  timespec ts = Read(CLOCK_MONOTONIC);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

std::string PosixClock::Today() {
  long ns = 0;
  return DateText(LocalNow(ns));
}

void PosixClock::Sleep(double seconds) {
  if (beforeSleep) beforeSleep();
  if (!(seconds > 0)) return;
  timespec left{};
  left.tv_sec = static_cast<time_t>(seconds);
  left.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  if (left.tv_nsec >= 1000000000L) left.tv_nsec = 999999999L;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (HangUpSignalArrived()) return;
  }
}

void PosixRandom::Seed(uint64_t seed) {
  uint64_t x = seed;
  for (uint64_t& word : s_) word = SplitMix64(x);
}

uint64_t PosixRandom::NextBits() {
  uint64_t result = RotateLeft(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = RotateLeft(s_[3], 45);
  return result;
}

double UnitFromBits(uint64_t bits) {
  return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

double PosixRandom::Next() { return UnitFromBits(NextBits()); }

PosixEvents::PosixEvents(PosixConsole* console, PosixLine* line)
    : console_(console), line_(line) {
  Install(SIGHUP, OnHangUpSignal, oldHup_);
  Install(SIGTERM, OnHangUpSignal, oldTerm_);
  Install(SIGINT, OnHangUpSignal, oldInt_);
  Install(SIGPIPE, SIG_IGN, oldPipe_);
}

PosixEvents::~PosixEvents() {
  sigaction(SIGHUP, &oldHup_, nullptr);
  sigaction(SIGTERM, &oldTerm_, nullptr);
  sigaction(SIGINT, &oldInt_, nullptr);
  sigaction(SIGPIPE, &oldPipe_, nullptr);
}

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
