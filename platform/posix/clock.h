// Time, chance and waiting on POSIX.
//
// - PosixClock: the local wall clock (localtime_r) for the seconds since
//   midnight and today's date, CLOCK_MONOTONIC for elapsed time, and a
//   plain Sleep that a hang-up signal cuts short.
// - PosixRandom: xoshiro256** seeded through splitmix64; Next() is
//   (x >> 11) / 2^53, so 0 <= u < 1 holds exactly.
// - PosixEvents: the hang-up signals and the door's one way of waiting.
//   SIGHUP, SIGTERM and SIGINT only raise a flag (the door then ends as on a
//   lost carrier, saving the player); SIGPIPE is ignored, so a closed line
//   shows as a write error instead of killing the door. WaitForInput sleeps
//   in poll() on the local keyboard and the caller's line and wakes on
//   input, a signal or the timeout.
#pragma once

#include <csignal>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace quentar {

class PosixConsole;
class PosixLine;

// True once SIGHUP, SIGTERM or SIGINT has arrived while PosixEvents was
// installed.
bool HangUpSignalArrived();

// Seconds since midnight of a local time, with the fraction `nanoseconds`.
double SecondsOfDay(const std::tm& local, long nanoseconds);
// "MM-DD-YYYY" for a local time.
std::string DateText(const std::tm& local);

class PosixClock : public Clock {
 public:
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

class PosixEvents : public Events {
 public:
  // Installs the signal handlers; the destructor puts the old ones back.
  // Either pointer may be null (no console, a local visit).
  PosixEvents(PosixConsole* console, PosixLine* line);
  ~PosixEvents() override;
  PosixEvents(const PosixEvents&) = delete;
  PosixEvents& operator=(const PosixEvents&) = delete;

  // Takes in what the keyboard and the line have ready (so that poll never
  // wakes for bytes already seen), returns at once when a key is decoded or
  // a hang-up signal has come, else polls both until input, a signal or
  // maxSeconds (less when an unfinished escape sequence settles sooner).
  void WaitForInput(double maxSeconds) override;
  bool HangUpRequested() override { return HangUpSignalArrived(); }

 private:
  PosixConsole* console_;
  PosixLine* line_;
  struct sigaction oldHup_, oldTerm_, oldInt_, oldPipe_;
};

}  // namespace quentar
