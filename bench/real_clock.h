// The test fakes' clock with the date kept but the monotonic time and the
// pauses real, for benchmarks of file work: the purge's time bound per pass
// and its pauses between passes then cost what they cost on a board.
#pragma once

#include <time.h>

#include "tests/support/fakes.h"

namespace quentar::bench {

class RealTimeClock : public test::FakeClock {
 public:
  double MonotonicSeconds() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) +
           static_cast<double>(ts.tv_nsec) / 1e9;
  }
  void Sleep(double seconds) override {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec =
        static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);
    slept += seconds;
  }
};

}  // namespace quentar::bench
