// A board of the league on a real door directory, for the league's command
// tests: the door's configuration, QUENTAR.LGC, the board's key, its
// players, an inbound and an outbound; the commands run on it with a fake
// clock that moves only when they sleep.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "league/commands.h"
#include "league/signing.h"
#include "platform/posix/files/files.h"
#include "platform/posix/probes.h"
#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"

namespace quentar::test {

inline constexpr char kLeague[] = "Harbour League";
// The clock's seconds of the commands' runs, unless a test says otherwise.
inline constexpr int64_t kNow = 1800000000;

// What sets one test file's board apart.
struct LeagueBoardPlan {
  std::string memberLines;  // "member = ID KEY\n" each
  std::string mailerLines;  // the nodes, or the echo's address and uplink
  std::string seed;         // this board's key
  std::vector<UserRecord> players;
  std::vector<std::string> dirs = {"inb", "outb"};
};

// HARBOUR of "Harbour League", its inbound and outbound in the directory.
struct LeagueBoard {
  TempDir dir;
  FakeClock clock;
  PosixFileSystem files{dir.path()};
  PosixProbes probes{dir.path()};
  Platform io;
  std::string out, err;
  // Another process's hold on a file of the door's directory.
  PosixFileSystem other{dir.path()};
  std::unique_ptr<RecordFile> held;

  explicit LeagueBoard(LeagueBoardPlan plan) : plan_(std::move(plan)) {
    // The fake clock moves only when the command sleeps: a lock held
    // elsewhere is tried once a step, and the command's own wait counts.
    files.set_lock_wait_seconds(0);
    io.clock = &clock;
    io.files = &files;
    io.probes = &probes;
    clock.today = "12-25-2026";
    for (const std::string& d : plan_.dirs) mkdir(dir.File(d).c_str(), 0755);
    dir.Write("quentar.cfg",
              "Quiet Harbour BBS\r\nnot used\r\nDOOR.SYS\r\nHIGH.ANS\r\n"
              "HIGH.ASC\r\n5\r\n1\r\n0\r\nY\r\nY\r\nnot used\r\n30\r\n");
    Settings("");
    dir.Write(kLeagueKeyFile, KeyFileText(plan_.seed));
    dir.Write(kUserFileName, UserFileBytes(plan_.players));
  }
  // QUENTAR.LGC as the plan has it, `extra` after its lines.
  void Settings(const std::string& extra) {
    dir.Write("QUENTAR.LGC",
              "league = Harbour League\nboard = HARBOUR\n" + plan_.memberLines +
                  "inbound = " + dir.File("inb") + "\noutbound = " +
                  dir.File("outb") + "\nzone = 1\n" + plan_.mailerLines +
                  "ansi_bulletin = LEAGUE.ANS\n"
                  "plain_bulletin = LEAGUE.ASC\n" +
                  extra);
  }
  int Run(const char* verb, int64_t now = kNow) {
    const char* argv[] = {"quentar", verb, "quentar.cfg"};
    CommandOutput output;
    int status = RunLeagueCommand(3, argv, io, now, output);
    out = output.out;
    err = output.err;
    return status;
  }
  std::vector<std::string> Inbound() {
    std::vector<std::string> names;
    EXPECT_TRUE(files.ListFiles(dir.File("inb"), names).ok());
    return names;
  }
  // A file of the inbound as though it came at `when`.
  void Came(const std::string& name, int64_t when = kNow - 10) {
    const struct timeval times[2] = {{static_cast<time_t>(when), 0},
                                     {static_cast<time_t>(when), 0}};
    ASSERT_EQ(utimes(dir.File("inb/" + name).c_str(), times), 0) << name;
  }

 private:
  LeagueBoardPlan plan_;
};

}  // namespace quentar::test
