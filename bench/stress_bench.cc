// Many nodes at once on one user file, at a size too large for the unit
// tests: forked processes run whole visits' file work (check-in, save,
// ranking and bulletins) on own and shared players. Prints the visits per
// second and whether the user file came out right (every player once, the
// counters the sum of its visits, every record whole).
#include <cstdio>
#include <string>

#include "tests/support/records_stress.h"

namespace {

void Run(const char* what, const quentar::test::StressPlan& plan) {
  quentar::test::StressResult r = quentar::test::RunRecordsStress(plan);
  std::printf(
      "%-34s %3d nodes %6d visits %6ld records %7.2f s %8.1f visits/s"
      "  %s\n",
      what, plan.processes, r.visits, r.records, r.seconds,
      r.seconds > 0 ? r.visits / r.seconds : 0.0,
      r.problems.empty() ? "consistent" : "INCONSISTENT");
  for (const std::string& p : r.problems) std::printf("    %s\n", p.c_str());
}

}  // namespace

int main() {
  std::printf("stress: nodes sharing one user file\n");
  quentar::test::StressPlan mixed;
  mixed.processes = 16;
  mixed.visitsPerProcess = 200;
  mixed.ownPlayers = 20;
  mixed.sharedPlayers = 10;
  mixed.staleRecords = 200;
  Run("own and shared players", mixed);

  quentar::test::StressPlan shared = mixed;
  shared.ownPlayers = 0;
  shared.sharedPlayers = 3;
  Run("all on three shared players", shared);

  quentar::test::StressPlan crowd = mixed;
  crowd.processes = 32;
  crowd.visitsPerProcess = 100;
  Run("32 nodes", crowd);
  return 0;
}
