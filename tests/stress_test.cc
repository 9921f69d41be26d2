#include <gtest/gtest.h>

#include <string>

#include "tests/support/records_stress.h"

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

}  // namespace
}  // namespace quentar::test
