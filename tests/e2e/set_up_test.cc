// The sysop's slips in a set-up, each run through `quentar --check` and
// through a visit of the real program: the check names the slip and its
// fix and fails; the visit tells the sysop (console and QUENTAR.LOG) and
// the caller's bytes are the same as on a board without the slip.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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
  // What the check and the visit say (DIR: the door's directory, USER and
  // GROUP: the board's user).
  std::string problem;
  // Made as root against the board's user: run only when the test is root.
  bool permissions = false;
  // The visit ends with an unexpected error before its title screen, and
  // QUENTAR.ERR ends with this; empty: the visit reaches its title.
  std::string errorLogEnd;
  // What the visit log says of it where the visit finds it only at its end
  // (the replace of a bulletin); empty: the visit's start names the problem
  // on the console and in the log.
  std::string visitEnd = "";
};

struct DoorRun {
  int status = -1;
  double seconds = 0;
  std::string out;  // the caller's bytes, or the check's standard output
  std::string console, errors, log, errorLog;
};

// The board's user: "nobody" when the test runs as root (so permissions
// count), else the test's own user.
struct BoardsUser {
  int uid = -1, gid = -1;
  std::string user, group;
};

// True when that user may run the door where it was built (a build under a
// private directory, such as a package build's, keeps everyone else out).
bool MayRunTheDoor(uid_t uid, gid_t gid) {
  const pid_t child = fork();
  if (child == 0) {
    const bool dropped =
        setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
    _exit(dropped && access(QUENTAR_BINARY, X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

BoardsUser TheBoardsUser() {
  BoardsUser who;
  const passwd* pw = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  if (pw == nullptr || !MayRunTheDoor(pw->pw_uid, pw->pw_gid)) return who;
  who.uid = static_cast<int>(pw->pw_uid);
  who.gid = static_cast<int>(pw->pw_gid);
  who.user = pw->pw_name;
  const group* gr = getgrgid(pw->pw_gid);
  who.group = gr != nullptr ? gr->gr_name : std::to_string(pw->pw_gid);
  return who;
}

std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  for (size_t p = 0; (p = text.find(from, p)) != kNotFound; p += to.size()) {
    text.replace(p, from.size(), to);
  }
  return text;
}

std::string ForUser(const std::string& text, const BoardsUser& who) {
  return Replaced(Replaced(text, "USER", who.user), "GROUP", who.group);
}

// A working set-up, given to the board's user, with the slip made in it.
void MakeSetUp(const TempDir& dir, const Mistake* mistake,
               const BoardsUser& who) {
  ConfigFile config;
  dir.Write("PLAYER.DOC", "How to play\r\n");
  if (who.uid >= 0) {
    chmod(dir.path().c_str(), 0755);
    for (const char* name : {".", "PLAYER.DOC"}) {
      EXPECT_EQ(chown(dir.File(name).c_str(), static_cast<uid_t>(who.uid),
                      static_cast<gid_t>(who.gid)),
                0)
          << name;
    }
  }
  if (mistake != nullptr) mistake->make(dir, config);
  dir.Write("quentar.cfg", config.Text());
  dir.Write(config.dropfile, DoorSys().Text());
}

DoorRun RunDoor(const Mistake* mistake, const std::vector<std::string>& args) {
  TempDir dir;
  const BoardsUser who = TheBoardsUser();
  MakeSetUp(dir, mistake, who);
  DoorProcess door;
  LaunchOptions options;
  const bool visit = args[0] != "--check";
  const bool reachesTitle = mistake == nullptr || mistake->errorLogEnd.empty();
  options.stdio = visit ? Stdio::kSocket : Stdio::kPipes;
  options.console = visit;
  options.runAsUser = who.uid;
  options.runAsGroup = who.gid;
  door.Prepare(options);
  door.Start(QUENTAR_BINARY, args, dir.path());
  DoorRun run;
  if (visit && reachesTitle) {
    // Up to the title's question: everything the set-up looks come before.
    size_t at = door.WaitForCaller(kTitleQuestion, 10);
    run.out = door.caller().substr(0, at);
    door.HangUpCaller();
  }
  run.status = door.Wait(15);
  run.seconds = door.secondsToExit();
  if (!visit || !reachesTitle) run.out = door.caller();
  run.console = door.ConsoleCp437();
  run.errors = door.errors();
  if (dir.Has("QUENTAR.LOG")) run.log = dir.Read("QUENTAR.LOG");
  if (dir.Has("QUENTAR.ERR")) run.errorLog = dir.Read("QUENTAR.ERR");
  // The door's directory holds what it would without a check, too.
  for (std::string* text : {&run.out, &run.console, &run.log, &run.errorLog}) {
    *text = Replaced(*text, dir.path(), "DIR");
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
     "/usr/share/games/quentar/)",
     false, ""},
    {"PlayerDocIsADirectory",
     [](const TempDir& dir, ConfigFile&) {
       std::remove(dir.File("PLAYER.DOC").c_str());
       mkdir(dir.File("PLAYER.DOC").c_str(), 0755);
     },
     "PLAYER.DOC DIR/PLAYER.DOC is not a regular file. Fix: put the file "
     "itself there, not a directory, a device or a pipe",
     false, ""},
    {"AnsiBulletinDirectoryMissing",
     [](const TempDir&, ConfigFile& config) {
       config.ansiBulletin = "text/QUENTAR.ANS";
     },
     "the ANSI bulletin (line 4) text/QUENTAR.ANS: its directory DIR/text is "
     "not there (No such file or directory): every visit would end with "
     "error 76. Fix: create the directory, or correct line 4",
     false, ""},
    {"PlainBulletinDirectoryMissing",
     [](const TempDir& dir, ConfigFile& config) {
       config.plainBulletin = dir.File("gone/QUENTAR.ASC");
     },
     "the plain bulletin (line 5) DIR/gone/QUENTAR.ASC: its directory "
     "DIR/gone is not there (No such file or directory): every visit would "
     "end with error 76. Fix: create the directory, or correct line 5",
     false, ""},
    // Another node's configuration on line 4: never replaced by a bulletin.
    {"AnsiBulletinOnAnotherNodesConfiguration",
     [](const TempDir& dir, ConfigFile& config) {
       dir.Write("node1.cfg", "Quiet Harbour BBS\r\n");
       config.ansiBulletin = "node1.cfg";
     },
     "the ANSI bulletin DIR/node1.cfg is a file that is no bulletin (it "
     "begins \"Quiet Harbour BBS??\"): a visit would refuse to replace it, "
     "and end with error 54. Fix: give the ANSI bulletin (line 4) a file of "
     "its own, or empty this file if it is the bulletin",
     false, "",
     ": error 54, replacing node1.cfg, the ANSI bulletin (line 4): it is no "
     "bulletin (it begins \"Quiet Harbour BBS??\"), so it is left as it is. "
     "Fix: give the ANSI bulletin (line 4) a file of its own, or empty this "
     "file if it is the bulletin\n"},
    // Left behind by a test run as root.
    {"UserFileOwnedByRoot",
     [](const TempDir& dir, ConfigFile&) { dir.Write("QUENTAR.USR", ""); },
     "QUENTAR.USR DIR/QUENTAR.USR (owned by root:root) cannot be written: "
     "Permission denied. Fix: give the board's user write access: chown "
     "USER:GROUP DIR/QUENTAR.USR",
     true,
     "game though.\r\n"
     "opening DIR/QUENTAR.USR: Permission denied\r\n"
     "The door runs as the user USER (group GROUP).\r\n"
     "Fix: give the board's user write access: chown USER:GROUP "
     "DIR/QUENTAR.USR\r\n"},
    {"DoorDirectoryOwnedByRoot",
     [](const TempDir& dir, ConfigFile& config) {
       const BoardsUser who = TheBoardsUser();
       mkdir(dir.File("text").c_str(), 0755);
       dir.Write("QUENTAR.USR", "");
       dir.Write("QUENTAR.LOG", "");
       dir.Write("QUENTAR.ERR", "");
       for (const char* name :
            {"text", "QUENTAR.USR", "QUENTAR.LOG", "QUENTAR.ERR"}) {
         EXPECT_EQ(chown(dir.File(name).c_str(), static_cast<uid_t>(who.uid),
                         static_cast<gid_t>(who.gid)),
                   0)
             << name;
       }
       EXPECT_EQ(chown(dir.path().c_str(), 0, 0), 0);
       config.ansiBulletin = "text/QUENTAR.ANS";
       config.plainBulletin = "text/QUENTAR.ASC";
     },
     "the door's directory DIR (owned by root:root) cannot be written: "
     "Permission denied. Fix: give the board's user write access: chown "
     "USER:GROUP DIR",
     true, ""},
};

TEST(SetUpMistakes, TheCheckAndTheVisitNameEachWithItsFix) {
  const BoardsUser who = TheBoardsUser();
  const DoorRun good = RunDoor(nullptr, {"--check", "quentar.cfg"});
  ASSERT_EQ(good.status, 0) << good.out << good.errors;
  EXPECT_NE(good.out.find("\"Ada Lovelace\", 30 minutes left"), kNotFound)
      << good.out;
  EXPECT_NE(good.out.find("items: all ok\n"), kNotFound) << good.out;
  const DoorRun reference = RunDoor(nullptr, {"quentar.cfg"});
  ASSERT_NE(reference.out.find(kTitleQuestion), kNotFound) << reference.out;
  EXPECT_EQ(reference.log.find("set-up:"), kNotFound) << reference.log;

  int notRun = 0;
  for (const Mistake& m : kMistakes) {
    SCOPED_TRACE(m.what);
    if (m.permissions && who.uid < 0) {
      ++notRun;
      continue;
    }
    const std::string problem = ForUser(m.problem, who);
    const DoorRun check = RunDoor(&m, {"--check", "quentar.cfg"});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("  WRONG  " + problem + "\n"), kNotFound)
        << check.out;
    EXPECT_NE(check.out.find("items: 1 problem\n"), kNotFound) << check.out;

    const DoorRun visit = RunDoor(&m, {"quentar.cfg"});
    EXPECT_EQ(visit.errors.find("Set-up"), kNotFound) << visit.errors;
    if (!m.errorLogEnd.empty()) {
      // A permission is no lock: the door does not wait 10 s for it, and
      // the caller is told nothing, as after any unexpected error.
      EXPECT_EQ(visit.status, 2);
      EXPECT_LT(visit.seconds, 5);
      EXPECT_EQ(visit.out, "");
      const std::string end = ForUser(m.errorLogEnd, who);
      EXPECT_EQ(visit.errorLog.rfind("UNEXPECTED ERROR: # 70 \r\n", 0), 0u);
      EXPECT_EQ(
          visit.errorLog.size() - std::min(visit.errorLog.size(), end.size()),
          visit.errorLog.rfind(end))
          << visit.errorLog;
      continue;
    }
    EXPECT_EQ(visit.out, reference.out) << "the caller's bytes changed";
    if (!m.visitEnd.empty()) {
      EXPECT_EQ(visit.log.find("set-up:"), kNotFound) << visit.log;
      EXPECT_NE(visit.log.find(m.visitEnd), kNotFound) << visit.log;
      continue;
    }
    EXPECT_NE(visit.console.find("Set-up: " + problem + "\r\n"), kNotFound)
        << visit.console;
    EXPECT_NE(visit.log.find(" [node 1] set-up: " + problem + "\n"), kNotFound)
        << visit.log;
  }
  if (notRun > 0) {
    GTEST_SKIP() << notRun
                 << " slips of permissions not run: they need "
                    "root, to play the board's user \"nobody\", "
                    "who must be able to run the built door";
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
    MakeSetUp(dir, nullptr, BoardsUser{});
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
