// Many nodes at once on one user file: forked processes that each run
// visits (check-in, some games counted into the record, the save and the
// bulletins) in-process, on a shared directory through the real POSIX file
// system. Afterwards the user file must hold every player exactly once with
// the sum of what its visits added, and every record whole. Used small by
// the unit tests and large by the benchmark. A slow disk (syncSeconds) holds
// every save's lock that much longer; many stale records make every
// check-in a long purge.
#pragma once

#include <string>
#include <vector>

namespace quentar::test {

struct StressPlan {
  int processes = 16;
  int visitsPerProcess = 10;
  int ownPlayers = 2;     // players only one process plays
  int sharedPlayers = 3;  // players every process plays, also at once
  int staleRecords = 12;  // old records at the start, purged and reused
  double syncSeconds =
      0;  // a slow disk: each sync of the user file takes so long
  // A purge that never ends while the nodes run: one more process takes
  // the exclusive lock pass after pass, holding it this long each time.
  double purgePassSeconds = 0;
};

struct StressResult {
  std::vector<std::string> problems;  // empty when the file came out right
  int visits = 0;
  long records = 0;    // records in the user file at the end
  double seconds = 0;  // from the start signal to the last process's end
};

StressResult RunRecordsStress(const StressPlan& plan);

}  // namespace quentar::test
