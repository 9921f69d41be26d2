/*
 * Stress-tests concurrent visits on one user file: RunRecordsStress seeds a temporary directory,
 * forks the node processes and, if asked, a purging one, and releases the nodes together by
 * closing a pipe. Each node builds a fresh platform for every visit, checks a player in, adds
 * planned counts and ends the visit. Processes share nothing but the directory and the pipes, so
 * PlanVisit has to be deterministic: once the children are gone, Verify recomputes the plan in the
 * parent and compares the sums with the stored records.
 */
#include "tests/support/records_stress.h"

#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "records/checkin.h"
#include "records/save.h"
#include "records/user_record.h"
#include "session/visit_clock.h"
#include "visit/end.h"
#include "text/numbers.h"
#include "platform/posix/clock.h"
#include "platform/posix/files/files.h"
#include "platform/posix/probes.h"
#include "tests/support/fakes.h"
#include "tests/support/forwarding_files.h"

namespace quentar::test {
namespace {

// The fake clock's date, but pauses (the error handlers' retries) really
// pass, so that a node waiting for another's lock gives it time.
class SleepingClock : public FakeClock {
 public:
  void Sleep(double seconds) override {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(seconds);
    // nanosleep wants the fraction apart from the whole seconds and below 1e9: 1.25 becomes tv_sec
    // 1 and tv_nsec 250000000.
    ts.tv_nsec =
        static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);
    FakeClock::Sleep(seconds);
  }
};

// A record file on a slow disk: each sync takes `seconds` more.
class SlowRecordFile : public ForwardingRecordFile {
 public:
  SlowRecordFile(std::unique_ptr<RecordFile> real, double seconds)
      : ForwardingRecordFile(std::move(real)), seconds_(seconds) {}
  Status Sync() override {
    timespec ts{0, static_cast<long>(seconds_ * 1e9)};
    nanosleep(&ts, nullptr);
    return ForwardingRecordFile::Sync();
  }

 private:
  double seconds_;
};

// The real files, the user file's syncs slowed down.
class SlowDisk : public ForwardingFiles {
 public:
  SlowDisk(FileSystem& real, double seconds)
      : ForwardingFiles(real), seconds_(seconds) {}
  Status OpenRecords(const std::string& path, LockMode mode,
                     std::unique_ptr<RecordFile>& out) override {
    Status s = ForwardingFiles::OpenRecords(path, mode, out);
    // The wrapper takes ownership of the opened file, so a failed open must not reach it; with no
    // delay set the real file is handed out as it is.
    if (s.ok() && seconds_ > 0) {
      out = std::make_unique<SlowRecordFile>(std::move(out), seconds_);
    }
    return s;
  }

 private:
  double seconds_;
};

// One node's platform for one visit: the real files, fakes for the rest.
struct Node {
  Node(const std::string& dir, double syncSeconds)
      : files(dir), disk(files, syncSeconds), probes(dir) {
    // The platform holds pointers to this node's own members, so a Node must stay where it was
    // built and not be copied or moved.
    door.io =
        Platform{&clock, &random, &console, &line, &events, &disk, &probes};
    door.visit.clock = StartVisitClock(clock);
    SetSecondsLeft(door.session, "3600");
    SetAnsiFlag(door.session, "1");
    SetLocalFlag(door.session, "1");
    door.config.bbsName = "STRESS BBS";
    door.config.ansiBulletinPath = "HIGHANSI.TXT";
    door.config.plainBulletinPath = "HIGHPLAIN.TXT";
    SetPlaysPerDay(door.config, "1000000");
    door.config.purgeDays = 30;
  }
  // Declaration order matters: the clock is built before the fakes that refer to it, files before
  // the disk that wraps it, and door, which points at them, is last and so destroyed first.
  SleepingClock clock;
  FakeRandom random;
  FakeConsole console{clock};
  FakeLine line{clock};
  FakeEvents events{clock, console, line};
  PosixFileSystem files;
  SlowDisk disk;
  PosixProbes probes;
  Door door;
};

struct Added {
  long score = 0, deals = 0, wins = 0;
};

struct Visit {
  std::string name;
  Added added;
};

// The process number in the name keeps the players of different processes apart: process 3, k 1
// gives "NODE 03 PLAYER 1".
std::string OwnName(int process, int k) {
  char text[64];
  std::snprintf(text, sizeof text, "NODE %02d PLAYER %d", process, k);
  return text;
}

std::string SharedName(int k) { return "Shared Player " + std::to_string(k); }

// What visit v of a process does; the parent works it out the same way.
Visit PlanVisit(const StressPlan& plan, int process, int v) {
  Visit visit;
  // With both kinds of player, even visits go to own players and odd ones to shared players; if
  // one count is zero, the other kind gets every visit. At least one count must be positive, since
  // the index below is taken modulo the count chosen.
  bool own = plan.sharedPlayers == 0 || (plan.ownPlayers > 0 && v % 2 == 0);
  if (own) {
    // Own visits are the even ones when the kinds alternate, so v is halved: visits 0, 2, 4 give k
    // 0, 1, 2. Unhalved, two own players would never get past the first.
    int k = plan.sharedPlayers == 0 ? v : v / 2;
    visit.name = OwnName(process, k % plan.ownPlayers);
  } else {
    // Adding the process number spreads the processes over the shared players yet makes some meet:
    // with three players, visit 1 takes player 0 in process 0, player 1 in process 1, and player 0
    // again in process 3.
    visit.name = SharedName((v / 2 + process) % plan.sharedPlayers);
    // Callers type their names as they like.
    if (process % 2 == 1) visit.name = UpperAscii(visit.name);
  }
  // Process 1, visit 2, for example: deals 1 + 3 % 2 = 2, score 3 * 2 + 9 % 5 = 10, and one win
  // because 3 divides evenly by 3.
  visit.added.deals = 1 + (process + v) % 2;
  visit.added.score = 3 * visit.added.deals + (process * 7 + v) % 5;
  visit.added.wins = (process + v) % 3 == 0 ? 1 : 0;
  return visit;
}

// The return value becomes the exit status that the parent reports: 0 for success, 10 for a failed
// check-in, 20 plus the visit's status for an unexpected end.
int RunNode(const std::string& dir, const StressPlan& plan, int process,
            int startFd) {
  char byte;
  // Nobody writes to this pipe. The read blocks until the last copy of the write end is closed,
  // then returns 0, which releases the waiting nodes together.
  while (read(startFd, &byte, 1) > 0) {
  }
  close(startFd);
  for (int v = 0; v < plan.visitsPerProcess; ++v) {
    Visit visit = PlanVisit(plan, process, v);
    // A new Node for each visit carries nothing over in memory, so a player's earlier counts can
    // come back only through the files.
    Node node(dir, plan.syncSeconds);
    Door& door = node.door;
    door.session.callerName = visit.name;
    try {
      CheckInPlayer(FileWorkOf(door), door.config, door.session.callerName,
                    door.player, door.playerAtCheckIn);
      // It starts today's count; the plan's deals are added whatever the
      // daily limit would say, since only lost counts matter here.
      (void)CheckDailyPlays(*door.io.clock, door.config, door.visit.tally,
                            door.player);
    } catch (const VisitEnd& end) {
      std::fprintf(stderr, "check-in: error %d, %s\n", end.code,
                   end.failure.c_str());
      return 10;
    }
    // The plan's deals go into both gamesPlayed and playsToday, which is why Verify expects the
    // same number in both.
    door.player.gamesPlayed += visit.added.deals;
    door.player.playsToday += visit.added.deals;
    door.player.totalScore += visit.added.score;
    door.player.gamesWon += visit.added.wins;
    door.visit.ends.endedForInactivity = true;  // no high-score question
    int status = EndVisit(door, VisitEnd{EndCause::kDeclined});
    if (status != kExitGoodbye) return 20 + status;
  }
  return 0;
}

// Exclusive passes one after another, each held `hold` seconds and read
// through as a purge reads, until `stopFd` is closed at the other end.
int RunPurge(const std::string& dir, double hold, int stopFd) {
  PosixFileSystem files(dir);
  for (;;) {
    pollfd p{stopFd, POLLIN, 0};
    // With a timeout of 0 this is just a glance between passes. Closing the other end counts as a
    // hang-up, which poll reports without being asked, so a stop is noticed after the current pass
    // has run out.
    if (poll(&p, 1, 0) == 1) return 0;
    // Declared inside the loop, so the file is released at the end of each pass and the nodes get
    // a chance at the lock before the next one.
    std::unique_ptr<RecordFile> pass;
    if (!files.OpenRecords(kUserFileName, LockMode::kExclusive, pass).ok()) {
      return 30;
    }
    const double until = MonotonicNow() + hold;
    std::string block;
    for (int64_t at = 0; MonotonicNow() < until; at += 65536) {
      // A failed read sets the offset to -65536, which the loop's step turns into 0: reading
      // starts again at the top until the hold time is over.
      if (!pass->Read(at, 65536, block).ok()) at = -65536;
    }
  }
}

std::vector<UserRecord> StaleRecords(int n) {
  std::vector<UserRecord> records;
  for (int i = 0; i < n; ++i) {
    UserRecord r;
    r.name = "STALE " + std::to_string(i);
    r.lastPlayed = "01-01-2000";
    r.totalScore = 1000 + i;
    // Even records start out already purged and odd ones still in use. No visit plays a STALE
    // name, so Verify reports any that is still in use at the end.
    r.purged = i % 2 == 0 ? 'Y' : 'N';
    records.push_back(r);
  }
  return records;
}

void Verify(const TempDir& dir, const StressPlan& plan, StressResult& result) {
  std::map<std::string, Added> expected;  // by name key
  for (int p = 0; p < plan.processes; ++p) {
    for (int v = 0; v < plan.visitsPerProcess; ++v) {
      Visit visit = PlanVisit(plan, p, v);
      // The key brings together the spellings that PlanVisit varies, so a shared player's visits
      // from even and odd processes add up in one entry.
      Added& a = expected[NameKey(visit.name)];
      a.score += visit.added.score;
      a.deals += visit.added.deals;
      a.wins += visit.added.wins;
    }
  }

  std::string bytes = dir.Read(kUserFileName);
  auto problem = [&](const std::string& text) {
    result.problems.push_back(text);
  };
  if (bytes.size() % kRecordSize != 0) {
    problem("the user file has " + std::to_string(bytes.size()) +
            " bytes, not whole records");
  }
  // The division drops an incomplete tail, already reported above, and the whole records before it
  // are still checked.
  result.records = static_cast<long>(bytes.size() / kRecordSize);
  std::map<std::string, int> seen;
  const std::string today = FakeClock().today;
  for (long k = 0; k < result.records; ++k) {
    UserRecord r = DecodeRecord(
        std::string_view(bytes).substr(k * kRecordSize, kRecordSize));
    std::string where =
        "record " + std::to_string(k + 1) + " (" + NameKey(r.name) + ")";
    long days = 0;
    // Only whether the date can be read matters; the number of days is not used. This and the
    // purged byte are checked before purged records are skipped, so those must be whole too.
    if (!DaysBetween(r.lastPlayed, today, days)) problem(where + ": bad date");
    if (r.purged != 'Y' && r.purged != 'N')
      problem(where + ": bad purged byte");
    if (r.purged == 'Y') continue;
    std::string key = NameKey(r.name);
    auto it = expected.find(key);
    if (it == expected.end()) {
      problem(where + ": a record in use that no visit made");
      continue;
    }
    if (++seen[key] > 1) problem(where + ": the player is stored twice");
    const Added& a = it->second;
    if (r.totalScore != a.score || r.gamesPlayed != a.deals ||
        r.playsToday != a.deals || r.gamesWon != a.wins) {
      problem(where + ": counters " + std::to_string(r.totalScore) + "/" +
              std::to_string(r.gamesPlayed) + "/" +
              std::to_string(r.playsToday) + "/" + std::to_string(r.gamesWon) +
              ", expected " + std::to_string(a.score) + "/" +
              std::to_string(a.deals) + "/" + std::to_string(a.deals) + "/" +
              std::to_string(a.wins));
    }
  }
  for (const auto& [key, added] : expected) {
    // Looking up a key that was not seen inserts a zero, which marks the player as missing.
    if (seen[key] == 0) problem(key + " is missing");
  }
  // An upper bound, as players may take over stale records. The default plan gives 16 * 2 own and
  // 3 shared players, 35 in all, plus 12 stale records: 47.
  long most = plan.staleRecords + static_cast<long>(expected.size());
  if (result.records > most) {
    problem(std::to_string(result.records) + " records, at most " +
            std::to_string(most) + " expected");
  }
  for (const char* bulletin : {"HIGHANSI.TXT", "HIGHPLAIN.TXT"}) {
    std::string text = dir.Read(bulletin);
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
      ++lines;
    }
    // Counting line ends alone would let text after the nineteenth pass, so the file must also end
    // in one. The size test comes first because size() - 2 would wrap around on a shorter text.
    if (lines != 19 || text.size() < 2 ||
        text.substr(text.size() - 2) != "\r\n") {
      problem(std::string(bulletin) + " is not 19 whole lines");
    }
  }
}

}  // namespace

StressResult RunRecordsStress(const StressPlan& plan) {
  StressResult result;
  TempDir dir;
  std::string stale;
  for (const UserRecord& r : StaleRecords(plan.staleRecords))
    stale += EncodeRecord(r);
  dir.Write(kUserFileName, stale);

  int start[2];
  if (pipe(start) != 0) {
    result.problems.push_back("no pipe");
    return result;
  }
  int stop[2];
  pid_t purge = -1;
  if (plan.purgePassSeconds > 0 && pipe(stop) == 0) {
    purge = fork();
    if (purge == 0) {
      // The child must drop its inherited write ends: its own copy of stop would hide the hang-up
      // it polls for, and its copy of start would keep the nodes waiting for good.
      close(stop[1]);
      close(start[1]);
      _exit(RunPurge(dir.path(), plan.purgePassSeconds, stop[0]));
    }
    close(stop[0]);
  }
  std::vector<pid_t> children;
  for (int p = 0; p < plan.processes; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      close(start[1]);
      // _exit ends the child without running the parent's exit handlers or flushing stdio buffers
      // copied by the fork.
      _exit(RunNode(dir.path(), plan, p, start[0]));
    }
    if (pid < 0) {
      result.problems.push_back("fork failed");
      // Nodes already forked are still released and waited for below.
      break;
    }
    children.push_back(pid);
  }
  close(start[0]);
  // Taken before the pipe is closed, so that no node's work falls outside the measured time.
  auto began = std::chrono::steady_clock::now();
  close(start[1]);  // every node starts now
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result.problems.push_back(
          "a node ended with status " +
          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    }
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began)
          .count();
  if (purge > 0) {
    // The nodes inherited this write end too, so the purge sees the hang-up only because they have
    // all been waited for first.
    close(stop[1]);
    int status = 0;
    waitpid(purge, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result.problems.push_back("the purge failed");
    }
  }
  result.visits = plan.processes * plan.visitsPerProcess;
  // Runs after every child has been waited for, so nothing is writing to the files while they are
  // read.
  Verify(dir, plan, result);
  return result;
}

}  // namespace quentar::test
