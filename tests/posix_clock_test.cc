// The real clock, random source and waiting: the date text, seconds of the
// day, the bounds and spread of the random values, and the hang-up signals
// (each signal test runs in a child process, so the flag it raises stays
// there).
#include "platform/posix/clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/posix/console.h"
#include "platform/posix/events.h"
#include "platform/posix/line.h"
#include "tests/support/calendar.h"

namespace quentar::test {
namespace {

TEST(PosixClock, DateTextIsMonthDayYearWithLeadingZeros) {
  struct Case {
    std::tm when;
    const char* text;
  } cases[] = {
      {Calendar(2026, 1, 5), "01-05-2026"},
      {Calendar(2026, 12, 31), "12-31-2026"},
      {Calendar(1999, 9, 9), "09-09-1999"},
      {Calendar(2000, 2, 29), "02-29-2000"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateText(c.when), c.text);
}

TEST(PosixClock, SecondsOfDayCountFromMidnightAndStayBelowADay) {
  EXPECT_EQ(SecondsOfDay(Calendar(2026, 6, 1, 0, 0, 0), 0), 0.0);
  EXPECT_DOUBLE_EQ(SecondsOfDay(Calendar(2026, 6, 1, 13, 45, 30), 250000000),
                   13 * 3600 + 45 * 60 + 30.25);
  EXPECT_DOUBLE_EQ(SecondsOfDay(Calendar(2026, 6, 1, 23, 59, 59), 999999999),
                   86399.999999999);
  // A leap second must not read as the next day's 0 or beyond.
  EXPECT_LT(SecondsOfDay(Calendar(2026, 6, 30, 23, 59, 60), 500000000),
            86400.0);
}

TEST(PosixClock, TodayAndTheTimeOfDayAgreeWithTheLocalClock) {
  PosixClock clock;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string today = clock.Today();
  // Around midnight the day may just have changed: take either.
  std::time_t later = now + 2;
  std::tm next{};
  localtime_r(&later, &next);
  EXPECT_TRUE(today == DateText(local) || today == DateText(next)) << today;
  double s = clock.SecondsSinceMidnight();
  EXPECT_GE(s, 0.0);
  EXPECT_LT(s, 86400.0);
  double expected = SecondsOfDay(local, 0);
  double gap = std::fabs(s - expected);
  EXPECT_TRUE(gap < 5 || gap > 86400 - 5) << s << " vs " << expected;
}

TEST(PosixClock, MonotonicTimeMovesOnAndSleepLastsAtLeastItsTime) {
  PosixClock clock;
  double a = clock.MonotonicSeconds();
  clock.Sleep(0.05);
  double b = clock.MonotonicSeconds();
  EXPECT_GE(b - a, 0.05);
  clock.Sleep(0);
  clock.Sleep(-1);  // nothing to wait for
  EXPECT_LT(clock.MonotonicSeconds() - b, 1.0);
}

TEST(PosixRandom, ValuesStayBelowOneEvenForTheLargestBits) {
  EXPECT_EQ(UnitFromBits(0), 0.0);
  EXPECT_LT(UnitFromBits(UINT64_MAX), 1.0);
  EXPECT_EQ(UnitFromBits(UINT64_MAX), 1.0 - std::ldexp(1.0, -53));
  EXPECT_EQ(UnitFromBits(uint64_t{1} << 63), 0.5);
  // The low 11 bits do not count.
  EXPECT_EQ(UnitFromBits(0x7FF), 0.0);
}

TEST(PosixRandom, TheSameSeedGivesTheSameRunAndOtherSeedsAnother) {
  PosixRandom a, b, c;
  a.Seed(43215);
  b.Seed(43215);
  c.Seed(43216);
  int differ = 0;
  for (int i = 0; i < 100; ++i) {
    uint64_t x = a.NextBits();
    EXPECT_EQ(x, b.NextBits());
    if (x != c.NextBits()) ++differ;
  }
  EXPECT_GT(differ, 95);
  // Seeding again starts the run over.
  PosixRandom d;
  d.Seed(7);
  double first = d.Next();
  d.Next();
  d.Seed(7);
  EXPECT_EQ(d.Next(), first);
}

TEST(PosixRandom, ValuesSpreadEvenlyOverTheUnitInterval) {
  PosixRandom r;
  r.Seed(20260615);
  constexpr int kDraws = 200000, kBins = 52;
  std::vector<int> bins(kBins);
  double sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    double u = r.Next();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    sum += u;
    ++bins[static_cast<int>(u * kBins)];  // as a shuffle picks a card
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
  double expected = static_cast<double>(kDraws) / kBins, chi2 = 0;
  for (int n : bins) chi2 += (n - expected) * (n - expected) / expected;
  // 51 degrees of freedom: above 100 would be far beyond chance.
  EXPECT_LT(chi2, 100.0);
}

// Runs `body` in a child process; the test passes when it exits with 0.
#define IN_CHILD(body) \
  EXPECT_EXIT(         \
      {                \
        body;          \
        std::_Exit(0); \
      },               \
      ::testing::ExitedWithCode(0), "")

void SignalAfter(int sig, double seconds) {
  std::thread([sig, seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    kill(getpid(), sig);
  }).detach();
}

TEST(PosixEvents, HangUpSignalsOnlyRaiseTheFlag) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    IN_CHILD({
      PosixEvents events(nullptr, nullptr);
      if (events.HangUpRequested()) std::_Exit(1);
      raise(sig);
      if (!events.HangUpRequested()) std::_Exit(2);
    });
  }
}

// The door's last moments come after its signal handlers' owners have gone
// (main returning, the exit's own work): a board's hang-up then still only
// raises the flag.
TEST(PosixEvents, HangUpSignalsStayHandledUntilTheExit) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    IN_CHILD({
      { HangUpSignals signals; }
      { PosixEvents events(nullptr, nullptr); }
      raise(sig);
      if (!HangUpSignalArrived()) std::_Exit(1);
    });
  }
}

TEST(PosixEvents, AWriteToAClosedPipeFailsInsteadOfKillingTheDoor) {
  IN_CHILD({
    PosixEvents events(nullptr, nullptr);
    int p[2];
    if (pipe(p) != 0) std::_Exit(3);
    close(p[0]);
    if (write(p[1], "x", 1) != -1 || errno != EPIPE) std::_Exit(1);
    if (events.HangUpRequested()) std::_Exit(2);
  });
}

TEST(PosixEvents, ASignalCutsASleepAndAWaitShort) {
  IN_CHILD({
    PosixEvents events(nullptr, nullptr);
    PosixClock clock;
    double start = clock.MonotonicSeconds();
    SignalAfter(SIGTERM, 0.1);
    clock.Sleep(20);
    if (clock.MonotonicSeconds() - start > 10) std::_Exit(1);
    // Once the flag is up a wait does not sleep at all.
    start = clock.MonotonicSeconds();
    events.WaitForInput(20);
    if (clock.MonotonicSeconds() - start > 10) std::_Exit(2);
  });
}

TEST(PosixEvents, OtherSignalsDoNotShortenASleep) {
  IN_CHILD({
    PosixEvents events(nullptr, nullptr);
    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    sigaction(SIGUSR1, &quiet, nullptr);
    PosixClock clock;
    double start = clock.MonotonicSeconds();
    SignalAfter(SIGUSR1, 0.02);
    clock.Sleep(0.2);
    if (clock.MonotonicSeconds() - start < 0.2) std::_Exit(1);
  });
}

// A console on a pseudo-terminal and a caller on a socket pair, for waits.
struct WaitRig {
  WaitRig() {
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
    console = std::make_unique<PosixConsole>(slave, -1);
    console->Open();
    int s[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0) std::abort();
    caller = s[0];
    doorEnd = s[1];
    line = std::make_unique<PosixLine>(doorEnd, doorEnd);
    line->OpenStdio(false);
    events = std::make_unique<PosixEvents>(console.get(), line.get());
  }
  ~WaitRig() {
    events.reset();
    line.reset();
    console.reset();
    close(master);
    close(caller);
    close(doorEnd);
  }
  double Timed(double maxSeconds) {
    double start = clock.MonotonicSeconds();
    events->WaitForInput(maxSeconds);
    return clock.MonotonicSeconds() - start;
  }
  int master = -1, caller = -1, doorEnd = -1;
  PosixClock clock;
  std::unique_ptr<PosixConsole> console;
  std::unique_ptr<PosixLine> line;
  std::unique_ptr<PosixEvents> events;
};

void WriteAfter(int fd, std::string bytes, double seconds) {
  std::thread([fd, bytes, seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (write(fd, bytes.data(), bytes.size()) < 0) std::abort();
  }).join();
}

TEST(PosixEvents, AWaitEndsWhenAKeyOrACallersByteComes) {
  WaitRig rig;
  std::thread key([&] { WriteAfter(rig.master, "k", 0.1); });
  EXPECT_LT(rig.Timed(20), 10.0);
  key.join();
  EXPECT_TRUE(rig.console->KeyReady());
  EXPECT_EQ(rig.console->TakeKey(), "k");

  std::thread byte([&] { WriteAfter(rig.caller, "c", 0.1); });
  EXPECT_LT(rig.Timed(20), 10.0);
  byte.join();
}

TEST(PosixEvents, AWaitSleepsItsTimeWhenNothingComes) {
  WaitRig rig;
  EXPECT_GE(rig.Timed(0.2), 0.19);
}

TEST(PosixEvents, InputAlreadySeenButNotYetUsedDoesNotEndEveryWait) {
  WaitRig rig;
  // A key and a caller's byte that the door has not taken yet, as during
  // a pause: the waits must still sleep, not spin.
  ASSERT_EQ(write(rig.master, "k", 1), 1);
  ASSERT_EQ(write(rig.caller, "c", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  rig.Timed(0.2);  // takes them in (and may return at once for them)
  EXPECT_GE(rig.Timed(0.2), 0.19);
  EXPECT_GE(rig.Timed(0.2), 0.19);
  EXPECT_TRUE(rig.line->HasPending());
  EXPECT_TRUE(rig.console->KeyReady());
}

// The line and the keyboard are looked at after every picture, and a look
// stands for a moment; input that arrives right after one and wakes a wait
// is taken by the very next look all the same.
TEST(PosixEvents, InputThatWakesAWaitIsTakenAtOnce) {
  WaitRig rig;
  unsigned char buffer[8];
  ASSERT_EQ(rig.line->Read(buffer, sizeof buffer), 0);
  ASSERT_EQ(write(rig.caller, "c", 1), 1);
  EXPECT_LT(rig.Timed(5), 2.0);
  ASSERT_EQ(rig.line->Read(buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer[0], 'c');

  ASSERT_FALSE(rig.console->KeyReady());
  ASSERT_EQ(write(rig.master, "k", 1), 1);
  EXPECT_LT(rig.Timed(5), 2.0);
  ASSERT_TRUE(rig.console->KeyReady());
  EXPECT_EQ(rig.console->TakeKey(), "k");
}

// A wait counts as a look for a hang-up only for what it polled: the
// caller's end of the door's output pipe is watched too.
TEST(PosixEvents, ACallerWhoStopsReadingIsGoneAfterTheWait) {
  int toDoor[2], fromDoor[2];
  ASSERT_EQ(pipe(toDoor), 0);
  ASSERT_EQ(pipe(fromDoor), 0);
  {
    PosixLine line(toDoor[0], fromDoor[1]);
    ASSERT_TRUE(line.OpenStdio(false));
    PosixEvents events(nullptr, &line);
    ASSERT_TRUE(line.Carrier());
    close(fromDoor[0]);
    events.WaitForInput(0.2);
    EXPECT_FALSE(line.Carrier());
  }
  for (int fd : {toDoor[0], toDoor[1], fromDoor[1]}) close(fd);
}

TEST(PosixEvents, ALoneEscSettlesIntoAKeyWithinTheWait) {
  WaitRig rig;
  ASSERT_EQ(write(rig.master, "\x1b", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(rig.console->KeyReady());
  // The wait wakes when the ESC settles, not at the end of its time.
  double waited = rig.Timed(5);
  EXPECT_LT(waited, 2.0);
  if (!rig.console->KeyReady()) {
    EXPECT_LT(rig.Timed(5), 2.0);
  }
  ASSERT_TRUE(rig.console->KeyReady());
  EXPECT_EQ(rig.console->TakeKey(), "\x1b");
}

}  // namespace
}  // namespace quentar::test
