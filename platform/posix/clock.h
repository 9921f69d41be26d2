// Time and chance on POSIX.
//
// - MonotonicNow: CLOCK_MONOTONIC in seconds, the one elapsed-time reading
//   of the platform layer (the clock, the console and the line use it).
// - PosixClock: the local wall clock (localtime_r) for the seconds since
//   midnight and today's date, MonotonicNow for elapsed time, and a plain
//   Sleep that a hang-up signal (platform/posix/signals.h) cuts short.
// - PosixRandom: xoshiro256** seeded through splitmix64; Next() is
//   (x >> 11) / 2^53, so 0 <= u < 1 holds exactly.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace quentar {

// Seconds on CLOCK_MONOTONIC; only differences mean anything.
double MonotonicNow();

// Seconds since midnight of a local time, with the fraction `nanoseconds`.
double SecondsOfDay(const std::tm& local, long nanoseconds);
// "MM-DD-YYYY" for a local time.
std::string DateText(const std::tm& local);

class PosixClock : public Clock {
 public:
  LocalMoment Now() override;
  double SecondsSinceMidnight() override;
  double MonotonicSeconds() override;
  std::string Today() override;
  // Sleeps the whole time, resuming after other signals; returns early once
  // a hang-up signal has arrived.
  void Sleep(double seconds) override;
  // Runs before every sleep (main flushes the batched output there).
  std::function<void()> beforeSleep;
};

// The uniform value of 64 random bits: their top 53 bits k as k / 2^53.
double UnitFromBits(uint64_t bits);

class PosixRandom : public Random {
 public:
  PosixRandom() { Seed(0); }
  double Next() override;
  void Seed(uint64_t seed) override;
  // The next raw 64-bit output.
  uint64_t NextBits();

 private:
  uint64_t s_[4];
};

}  // namespace quentar
