/*
 * Turns clock readings into the caller's time used and left, the stamp of a log line and the text
 * of the status line. StartVisitClock takes the anchors first; ClockReading adds monotonic time to
 * them, SecondsUsed subtracts sessionStart from that, and MinutesLeft builds on the result. After
 * the start the VisitClock is only read here, so moving sessionStart at midnight is left to the
 * callers.
 */
#include "session/visit_clock.h"

#include <cmath>
#include <cstdio>

namespace quentar {
namespace {

constexpr double kDaySeconds = 86400;
constexpr size_t kStatusWidth = 80;
constexpr size_t kMinutesLabelColumn = 76;

}  // namespace

VisitClock StartVisitClock(Clock& clock) {
  VisitClock times;
  times.sessionStart = clock.SecondsSinceMidnight();
  times.wallAtStart = times.sessionStart;
  times.monotonicStart = clock.MonotonicSeconds();
  return times;
}

std::string LogStamp(Clock& clock) {
  const LocalMoment now = clock.Now();
  const auto s = static_cast<long>(now.secondsSinceMidnight);
  char time[16];
  std::snprintf(time, sizeof time, " %02ld:%02ld:%02ld", s / 3600 % 24,
                s / 60 % 60, s % 60);
  return now.date + time;
}

double ClockReading(Clock& clock, const VisitClock& times) {
  double elapsed = clock.MonotonicSeconds() - times.monotonicStart;
  // A start at 86390 with 20 s elapsed gives 86410, which wraps to 10.
  double reading = std::fmod(times.wallAtStart + elapsed, kDaySeconds);
  return reading < 0 ? reading + kDaySeconds : reading;
}

double SecondsUsed(Clock& clock, const VisitClock& times) {
  double used = ClockReading(clock, times) - times.sessionStart;
  // With sessionStart 86390 and a reading of 10 the difference is -86380; adding a day gives 20 s.
  return used < 0 ? used + kDaySeconds : used;  // midnight not yet seen
}

float MinutesLeft(Clock& clock, const VisitClock& times,
                  const SessionInfo& session) {
  return static_cast<float>(
      (session.secondsLeftValue - SecondsUsed(clock, times)) / 60.0);
}

std::string MinutesField(float minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(minutes));
  return text;
}

std::string StatusLineText(const SessionInfo& session) {
  std::string text = session.callerName + "  (" + session.connectionText + ")";
  // Cut before the minutes label rather than push it off the line.
  const size_t room = kMinutesLabelColumn - 1;
  if (text.size() > room) text.resize(room);
  text.resize(kStatusWidth, ' ');
  text.replace(kMinutesLabelColumn - 1, 4, "min.");
  return text;
}

}  // namespace quentar
