// The file work of one visit on user files of 1,000 to 1,000,000 records:
// check-in (the purge pass and the look-up), the save (a new player: every
// pass goes through the whole file before the append) and the ranking with
// both bulletins written; and the ranking pass alone (the shared lock, the
// top ten). Runs in-process on the test fakes with the real POSIX file
// system in a temporary directory, in real time for the check-in (the
// purge's pauses). Targets: the ranking pass at 100,000
// records at most 3 ms, the whole visit at 1,000,000 at most 100 ms.
//
// Then the cost of putting a save on the disk: one Sync (fdatasync) after
// one record written in place, on user files of 1,000 and 100,000 records,
// in the file system of the temporary directory (named in the output: on
// tmpfs there is no disk behind it and the figure means nothing).
#include <sys/vfs.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/bulletins.h"
#include "records/checkin.h"
#include "records/save.h"
#include "records/user_record.h"
#include "bench/real_clock.h"
#include "tests/support/fakes.h"
#include "visit/goodbye.h"

namespace {

using quentar::test::TestDoor;

double Millis(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A file of `n` players, all played today, a few of them long gone and
// purged; scores spread so that the ranking keeps moving rows.
void WriteUserFile(const TestDoor& t, long n) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(n) * quentar::kRecordSize);
  for (long i = 0; i < n; ++i) {
    quentar::UserRecord r;
    r.name = "PLAYER NUMBER " + std::to_string(i);
    r.lastPlayed = t.clock.today;
    r.totalScore = static_cast<int32_t>((i * 7919) % 100000);
    r.gamesPlayed = static_cast<int32_t>(i % 50);
    r.playsToday = static_cast<int16_t>(i % 3);
    r.gamesWon = static_cast<int32_t>(i % 7);
    r.purged = i % 100 == 99 ? 'Y' : 'N';
    bytes += quentar::EncodeRecord(r);
  }
  t.dir.Write(quentar::kUserFileName, bytes);
  // On the disk before the visit starts, as a user file in use is: the
  // save's own sync then costs what it costs on a board.
  int fd = open(t.dir.File(quentar::kUserFileName).c_str(), O_RDONLY);
  if (fd >= 0) {
    fdatasync(fd);
    close(fd);
  }
}

// The kind of file system under `path`, as far as it matters here.
const char* FileSystemKind(const std::string& path) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return "unknown";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53: return "ext2/3/4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs (no disk: the figures mean nothing)";
    default: return "other";
  }
}

// One save's Sync: a record rewritten in place, then fdatasync, with the
// user file open under its exclusive lock as the save holds it.
void SyncCost() {
  const int kRuns = 15;
  std::printf("\nrecords: one Sync after one record written (median of %d)\n",
              kRuns);
  std::printf("%10s %12s %12s   %s\n", "records", "sync ms", "slowest ms",
              "file system");
  for (long n : {1000L, 100000L}) {
    TestDoor t;
    WriteUserFile(t, n);
    std::unique_ptr<quentar::RecordFile> file;
    if (!t.realFiles
             .OpenRecords(quentar::kUserFileName, quentar::LockMode::kExclusive,
                          file)
             .ok() ||
        !file->Sync().ok()) {  // the new file itself on the disk first
      std::printf("  (cannot open the user file)\n");
      return;
    }
    std::vector<double> syncs;
    for (int run = 0; run < kRuns; ++run) {
      quentar::UserRecord r;
      r.name = "PLAYER NUMBER " + std::to_string(run);
      r.lastPlayed = t.clock.today;
      r.totalScore = run;
      long k = (run * 7919L) % n;  // somewhere in the file, not always there
      if (!file->Write(k * static_cast<long>(quentar::kRecordSize),
                       quentar::EncodeRecord(r))
               .ok()) {
        std::printf("  (write failed)\n");
        return;
      }
      syncs.push_back(Millis([&] {
        if (!file->Sync().ok()) std::printf("  (sync failed)\n");
      }));
    }
    std::printf("%10ld %12.3f %12.3f   %s\n", n, Median(syncs),
                *std::max_element(syncs.begin(), syncs.end()),
                FileSystemKind(t.dir.path()));
  }
}

void Ends(TestDoor& t, const std::function<void()>& f) {
  if (t.Run(f) != quentar::kExitGoodbye) std::printf("  (unexpected end)\n");
}

// The bulletins and the goodbye return to the top of the visit, which ends
// the program.
void Finishes(TestDoor& t, const std::function<void()>& f) {
  if (t.Run(f) != -1) std::printf("  (unexpected end)\n");
}

}  // namespace

int main() {
  std::printf("records: one visit's file work (median of 7 runs)\n");
  std::printf("%10s %12s %12s %14s %12s %12s\n", "records", "check-in ms",
              "save ms", "bulletins ms", "visit ms", "ranking ms");
  for (long n : {1000L, 10000L, 100000L, 1000000L}) {
    std::vector<double> checkIn, save, ranking, visit, rankPass;
    for (int run = 0; run < 7; ++run) {
      TestDoor t;
      WriteUserFile(t, n);
      t.door.session.callerName = "A NEW CALLER " + std::to_string(run);
      t.door.visit.ends.endedForInactivity = true;  // no high-score question

      // Real time for the check-in: its purge pauses between passes. (The
      // goodbye's own pauses after the bulletins are no file work.)
      quentar::bench::RealTimeClock clock;
      t.door.io.clock = &clock;
      double c = Millis([&] {
        t.Run([&] {
          quentar::CheckInPlayer(FileWorkOf(t.door), t.door.config,
                                 t.door.session.callerName, t.door.player,
                                 t.door.playerAtCheckIn);
        });
      });
      t.door.io.clock = &t.clock;
      t.door.player.gamesPlayed += 1;
      t.door.player.totalScore += 30;
      // The ranking and bulletins alone, then the save with them again.
      double r = Millis([&] {
        Finishes(t, [&] {
          quentar::WriteBulletins(quentar::FileWorkOf(t.door), t.door.config);
          quentar::FinishSession(t.door);
        });
      });
      double s = Millis([&] {
        Ends(t, [&] { quentar::EndVisitWith(quentar::EndCause::kDeclined); });
      });
      quentar::TopTen table;
      rankPass.push_back(Millis([&] {
        quentar::UserFilePass pass;
        if (!quentar::OpenUserFile(*t.door.io.files, quentar::LockMode::kShared,
                                   pass)
                 .ok() ||
            !quentar::RankUserFile(pass, table).ok()) {
          std::printf("  (ranking failed)\n");
        }
      }));
      checkIn.push_back(c);
      ranking.push_back(r);
      save.push_back(std::max(0.0, s - r));
      visit.push_back(c + s);
    }
    std::printf("%10ld %12.2f %12.2f %14.2f %12.2f %12.2f\n", n,
                Median(checkIn), Median(save), Median(ranking), Median(visit),
                Median(rankPass));
  }
  std::printf(
      "records: targets: ranking 100,000 records <= 3 ms; the visit "
      "at 1,000,000 records <= 100 ms\n");
  SyncCost();
  return 0;
}
