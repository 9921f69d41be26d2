/*
 * Reads the system clocks for the date, the seconds of the day and elapsed time, sleeps, and draws
 * random numbers. Wall-clock answers go through LocalNow, where one reading gives both the
 * calendar fields and the nanoseconds. The generator keeps four words of state, which Seed fills
 * and NextBits advances.
 */
#include "platform/posix/clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/posix/signals.h"

namespace quentar {
namespace {

std::tm LocalNow(long& nanoseconds) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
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

// k must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

double MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double SecondsOfDay(const std::tm& local, long nanoseconds) {
  double s = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
             static_cast<double>(nanoseconds) / 1e9;
  // A leap second (tm_sec 60) must not reach 86400.
  return std::min(s, std::nextafter(86400.0, 0.0));
}

std::string DateText(const std::tm& local) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1,
                local.tm_mday, local.tm_year + 1900);
  return text;
}

// Date and seconds come from one reading, so they cannot fall on either side of midnight as
// separate calls could.
LocalMoment PosixClock::Now() {
  long ns = 0;
  const std::tm local = LocalNow(ns);
  return LocalMoment{DateText(local), SecondsOfDay(local, ns)};
}

double PosixClock::SecondsSinceMidnight() {
  long ns = 0;
  std::tm local = LocalNow(ns);
  return SecondsOfDay(local, ns);
}

double PosixClock::MonotonicSeconds() { return MonotonicNow(); }

std::string PosixClock::Today() {
  long ns = 0;
  return DateText(LocalNow(ns));
}

void PosixClock::Sleep(double seconds) {
  if (beforeSleep) beforeSleep();
  // Written as a negation so that NaN returns here too, before the cast to time_t.
  if (!(seconds > 0)) return;
  timespec left{};
  left.tv_sec = static_cast<time_t>(seconds);
  left.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  if (left.tv_nsec >= 1000000000L) left.tv_nsec = 999999999L;
  // An interrupted nanosleep leaves the remaining time in left, so resuming does not lengthen the
  // sleep.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    if (HangUpSignalArrived()) return;
  }
}

void PosixRandom::Seed(uint64_t seed) {
  uint64_t x = seed;
  // Each call advances x, so the words differ and cannot all be zero, a state NextBits would never
  // leave.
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
  // 53 bits fit a double exactly: all ones give 1 - 2^-53, not 1.
  return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

double PosixRandom::Next() { return UnitFromBits(NextBits()); }

}  // namespace quentar
