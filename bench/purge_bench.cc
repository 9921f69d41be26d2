// A long purge beside a saving node: a check-in finds 8,000,000 stale
// records (600 MB) and purges them all, in passes, while another process
// saves a player every 50 ms, waiting for the user file's exclusive lock
// the way a visit's save waits for it (its error handler). Prints how long
// the check-in took, the longest time one pass held the lock and how long
// the saves waited. Targets: the check-in at most 2 s, no pass over 2 ms
// under the lock, no save waiting over 100 ms.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/real_clock.h"
#include "platform/posix/clock.h"
#include "platform/posix/files/files.h"
#include "platform/posix/probes.h"
#include "records/checkin.h"
#include "records/user_record.h"
#include "session/errors.h"
#include "tests/support/fakes.h"
#include "tests/support/forwarding_files.h"
#include "tests/support/records_fixtures.h"

namespace {

using quentar::RecordFile;
using quentar::Status;

double Now() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A record file that notes how long it was open (the lock is held as long).
class TimedRecordFile : public quentar::test::ForwardingRecordFile {
 public:
  TimedRecordFile(std::unique_ptr<RecordFile> real, std::vector<double>& held)
      : ForwardingRecordFile(std::move(real)), held_(held), opened_(Now()) {}
  ~TimedRecordFile() override {
    CloseReal();
    held_.push_back(Now() - opened_);
  }

 private:
  std::vector<double>& held_;
  double opened_;
};

class TimedFiles : public quentar::test::WatchedFiles {
 public:
  using WatchedFiles::WatchedFiles;
  // Seconds each record file was open: the purge passes (exclusive) and
  // the look-up after them (shared).
  std::vector<double> held, lookUps;
  Status OpenRecords(const std::string& path, quentar::LockMode mode,
                     std::unique_ptr<RecordFile>& out) override {
    Status s = WatchedFiles::OpenRecords(path, mode, out);
    if (s.ok()) {
      out = std::make_unique<TimedRecordFile>(
          std::move(out),
          mode == quentar::LockMode::kExclusive ? held : lookUps);
    }
    return s;
  }
};

// The saving node: every 50 ms, until told to stop (the pipe closes), the
// exclusive lock as a save takes it; writes each wait in milliseconds.
void SavingNode(const std::string& dir, int stop, int report) {
  quentar::PosixClock clock;
  quentar::PosixFileSystem files(dir);
  quentar::PosixProbes probes(dir);
  quentar::Door door;
  door.io.clock = &clock;
  door.io.files = &files;
  door.io.probes = &probes;
  for (;;) {
    pollfd p{stop, POLLIN, 0};
    if (poll(&p, 1, 50) != 0) break;  // the purge is over
    double from = Now();
    try {
      quentar::Guard(quentar::FileWorkOf(door), quentar::Handler::kSaving, [&] {
        quentar::UserFilePass pass;
        return quentar::OpenUserFile(*door.io.files,
                                     quentar::LockMode::kExclusive, pass);
      });
    } catch (...) {
      double lost = -1;
      if (write(report, &lost, sizeof lost) < 0) break;
      continue;
    }
    double waited = (Now() - from) * 1000;
    if (write(report, &waited, sizeof waited) < 0) break;
  }
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 8000000;
  quentar::test::TestDoor t;
  {
    std::string chunk;
    quentar::UserRecord r;
    r.name = "LONG GONE";
    r.lastPlayed = "01-01-2000";
    r.purged = 'N';
    const std::string one = quentar::EncodeRecord(r);
    for (int i = 0; i < 100000; ++i) chunk += one;
    FILE* f = std::fopen(t.dir.File(quentar::kUserFileName).c_str(), "wb");
    for (long done = 0; f != nullptr && done < records; done += 100000) {
      long n = std::min(100000L, records - done);
      std::fwrite(chunk.data(), 1, static_cast<size_t>(n) * one.size(), f);
    }
    if (f == nullptr || std::fclose(f) != 0) {
      std::printf("purge: cannot write the user file\n");
      return 1;
    }
  }
  int stop[2], report[2];
  if (pipe(stop) != 0 || pipe(report) != 0) return 1;
  pid_t saver = fork();
  if (saver == 0) {
    close(stop[1]);
    close(report[0]);
    SavingNode(t.dir.path(), stop[0], report[1]);
  }
  close(stop[0]);
  close(report[1]);

  quentar::bench::RealTimeClock clock;
  TimedFiles files(t.files);
  t.door.io.clock = &clock;
  t.door.io.files = &files;
  t.door.session.callerName = "A CALLER";
  t.door.config.purgeDays = 30;
  double from = Now();
  int end = t.Run([&] {
    quentar::CheckInPlayer(FileWorkOf(t.door), t.door.config,
                           t.door.session.callerName, t.door.player,
                           t.door.playerAtCheckIn);
  });
  double seconds = Now() - from;
  close(stop[1]);
  std::vector<double> waits;
  int lost = 0;
  double waited = 0;
  while (read(report[0], &waited, sizeof waited) == sizeof waited) {
    if (waited < 0)
      ++lost;
    else
      waits.push_back(waited);
  }
  waitpid(saver, nullptr, 0);
  if (end != -1) std::printf("purge: the check-in ended the visit (%d)\n", end);

  double longest = 0;
  for (double h : files.held) longest = std::max(longest, h);
  std::sort(waits.begin(), waits.end());
  std::printf(
      "purge: %ld stale records: check-in %.2f s (target <= 2 s), %zu passes, "
      "longest under the lock %.2f ms (target <= 2 ms); then the look-up "
      "pass (shared lock) %.1f ms\n",
      records, seconds, files.held.size(), longest * 1000,
      files.lookUps.empty() ? 0.0 : files.lookUps.back() * 1000);
  std::printf(
      "purge: a node saving meanwhile, %zu saves: waited median %.1f ms, "
      "longest %.1f ms (target <= 100 ms)%s\n",
      waits.size(), waits.empty() ? 0.0 : waits[waits.size() / 2],
      waits.empty() ? 0.0 : waits.back(),
      lost > 0 ? (", " + std::to_string(lost) + " saves lost").c_str() : "");
  return 0;
}
