// The sysop's slips in a set-up, each run through `quentar --check` and
// through a visit of the real program: the check names the slip and its
// fix and fails; the visit tells the sysop (console and QUENTAR.LOG) and
// the caller's bytes are the same as on a board without the slip.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/visit_support.h"

namespace quentar::test {
namespace {

constexpr size_t kNotFound = std::string::npos;

struct Mistake {
  const char* what;
  std::function<void(const TempDir&, ConfigFile&)> make;
  std::string problem;  // what the check and the visit say; DIR: the door's
};

struct DoorRun {
  int status = -1;
  std::string out;  // the caller's bytes, or the check's standard output
  std::string console, errors, log;
};

// A working set-up with the slip made in it.
void MakeSetUp(const TempDir& dir, const Mistake* mistake) {
  ConfigFile config;
  dir.Write("PLAYER.DOC", "How to play\r\n");
  if (mistake != nullptr) mistake->make(dir, config);
  dir.Write("quentar.cfg", config.Text());
  dir.Write(config.dropfile, DoorSys().Text());
}

DoorRun RunDoor(const Mistake* mistake, const std::vector<std::string>& args) {
  TempDir dir;
  MakeSetUp(dir, mistake);
  DoorProcess door;
  LaunchOptions options;
  const bool visit = args[0] != "--check";
  options.stdio = visit ? Stdio::kSocket : Stdio::kPipes;
  options.console = visit;
  door.Prepare(options);
  door.Start(QUENTAR_BINARY, args, dir.path());
  DoorRun run;
  if (visit) {
    // Up to the title's question: everything the set-up looks come before.
    size_t at = door.WaitForCaller(kTitleQuestion, 10);
    run.out = door.caller().substr(0, at);
    door.HangUpCaller();
  }
  run.status = door.Wait(10);
  if (!visit) run.out = door.caller();
  run.console = door.ConsoleCp437();
  run.errors = door.errors();
  if (dir.Has("QUENTAR.LOG")) run.log = dir.Read("QUENTAR.LOG");
  // The door's directory holds what it would without a check, too.
  const std::string path = dir.path();
  for (std::string* text : {&run.out, &run.console, &run.log}) {
    for (size_t p; (p = text->find(path)) != kNotFound;) {
      text->replace(p, path.size(), "DIR");
    }
  }
  return run;
}

const Mistake kMistakes[] = {
    {"PlayerDocMissing",
     [](const TempDir& dir, ConfigFile&) {
       std::remove(dir.File("PLAYER.DOC").c_str());
     },
     "PLAYER.DOC DIR/PLAYER.DOC is not there (No such file or directory): a "
     "caller who presses I ends the visit with error 53. Fix: copy "
     "PLAYER.DOC into the door's directory (a package install has it in "
     "/usr/share/games/quentar/)"},
    {"PlayerDocIsADirectory",
     [](const TempDir& dir, ConfigFile&) {
       std::remove(dir.File("PLAYER.DOC").c_str());
       mkdir(dir.File("PLAYER.DOC").c_str(), 0755);
     },
     "PLAYER.DOC DIR/PLAYER.DOC is not a regular file. Fix: put the file "
     "itself there, not a directory, a device or a pipe"},
    {"AnsiBulletinDirectoryMissing",
     [](const TempDir&, ConfigFile& config) {
       config.ansiBulletin = "text/QUENTAR.ANS";
     },
     "the ANSI bulletin (line 4) text/QUENTAR.ANS: its directory DIR/text is "
     "not there (No such file or directory): every visit would end with "
     "error 76. Fix: create the directory, or correct line 4"},
    {"PlainBulletinDirectoryMissing",
     [](const TempDir& dir, ConfigFile& config) {
       config.plainBulletin = dir.File("gone/QUENTAR.ASC");
     },
     "the plain bulletin (line 5) DIR/gone/QUENTAR.ASC: its directory "
     "DIR/gone is not there (No such file or directory): every visit would "
     "end with error 76. Fix: create the directory, or correct line 5"},
};

TEST(SetUpMistakes, TheCheckAndTheVisitNameEachWithItsFix) {
  const DoorRun good = RunDoor(nullptr, {"--check", "quentar.cfg"});
  ASSERT_EQ(good.status, 0) << good.out << good.errors;
  EXPECT_NE(good.out.find("\"Ada Lovelace\", 30 minutes left"), kNotFound)
      << good.out;
  EXPECT_NE(good.out.find("items: all ok\n"), kNotFound) << good.out;
  const DoorRun reference = RunDoor(nullptr, {"quentar.cfg"});
  ASSERT_NE(reference.out.find(kTitleQuestion), kNotFound) << reference.out;
  EXPECT_EQ(reference.log.find("set-up:"), kNotFound) << reference.log;

  for (const Mistake& m : kMistakes) {
    SCOPED_TRACE(m.what);
    const DoorRun check = RunDoor(&m, {"--check", "quentar.cfg"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("  WRONG  " + m.problem + "\n"), kNotFound)
        << check.out;
    EXPECT_NE(check.out.find("items: 1 problem\n"), kNotFound) << check.out;

    const DoorRun visit = RunDoor(&m, {"quentar.cfg"});
    EXPECT_EQ(visit.out, reference.out) << "the caller's bytes changed";
    EXPECT_NE(visit.console.find("Set-up: " + m.problem + "\r\n"), kNotFound)
        << visit.console;
    EXPECT_NE(visit.log.find(" [node 1] set-up: " + m.problem + "\n"),
              kNotFound)
        << visit.log;
    EXPECT_EQ(visit.errors.find("Set-up"), kNotFound) << visit.errors;
  }
}

// A mistyped option is no configuration path: the usage, status 1.
TEST(SetUpMistakes, AnUnknownOptionShowsTheUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--player", "quentar.cfg"},
        std::vector<std::string>{"quentar.cfg", "-L"},
        std::vector<std::string>{"--check", "quentar.cfg", "--all"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    TempDir dir;
    MakeSetUp(dir, nullptr);
    DoorProcess door;
    LaunchOptions options;
    options.stdio = Stdio::kPipes;
    options.console = false;
    door.Prepare(options);
    door.Start(QUENTAR_BINARY, args, dir.path());
    EXPECT_EQ(door.Wait(10), 1);
    EXPECT_EQ(door.errors().rfind("quentar: unknown option ", 0), 0u)
        << door.errors();
    // The usage lists the sysop's commands.
    EXPECT_NE(door.errors().find("quentar --players CONFIG [--all]"),
              kNotFound);
    EXPECT_EQ(door.caller(), "");
    EXPECT_FALSE(dir.Has("QUENTAR.LOG"));
  }
}

}  // namespace
}  // namespace quentar::test
