#include <gtest/gtest.h>

#include <string>

#include "tests/support/records_stress.h"
#include "tests/support/sanitized.h"

namespace quentar::test {
namespace {

std::string Problems(const StressResult& r) {
  std::string text;
  for (const std::string& p : r.problems) text += p + "\n";
  return text;
}

TEST(Stress, SixteenNodesOnOneUserFileLoseAndDuplicateNothing) {
  StressPlan plan;  // 16 processes, own and shared players, stale records
  StressResult r = RunRecordsStress(plan);
  EXPECT_TRUE(r.problems.empty()) << Problems(r);
  EXPECT_EQ(r.visits, 160);
}

TEST(Stress, EveryNodePlayingTheSamePlayersAtOnce) {
  StressPlan plan;
  plan.ownPlayers = 0;
  plan.sharedPlayers = 2;
  plan.staleRecords = 4;
  StressResult r = RunRecordsStress(plan);
  EXPECT_TRUE(r.problems.empty()) << Problems(r);
  // The two players take the two stale slots that were free at the start,
  // or the ones check-in frees.
  EXPECT_LE(r.records, 6);
}

TEST(Stress, OnlyNewPlayersRacingForFreeSlotsAndAppends) {
  StressPlan plan;
  plan.visitsPerProcess = 4;
  plan.ownPlayers = 4;
  plan.sharedPlayers = 0;
  plan.staleRecords = 30;
  StressResult r = RunRecordsStress(plan);
  EXPECT_TRUE(r.problems.empty()) << Problems(r);
  // 64 players: 30 stale slots reused, 34 appended.
  EXPECT_EQ(r.records, 64);
}

// A slow disk (every sync of the user file 30 ms) and a purge that takes
// the lock again the moment it lets it go keep the lock busy nearly all the
// time, and every check-in reads through many stale records: each node
// still gets its turn within the limit, and no visit ends with "held by
// another node".
TEST(Stress, ThirtyTwoNodesOnASlowDiskWithALongPurgeLoseNoGame) {
  StressPlan plan;
  plan.processes = 32;
  plan.visitsPerProcess = 4;
  plan.syncSeconds = 0.03;
  plan.purgePassSeconds = 0.01;
#ifdef QUENTAR_SANITIZED
  plan.staleRecords = 40000;
#else
  plan.staleRecords = 200000;
#endif
  StressResult r = RunRecordsStress(plan);
  EXPECT_TRUE(r.problems.empty()) << Problems(r);
  EXPECT_EQ(r.visits, 128);
}

}  // namespace
}  // namespace quentar::test
