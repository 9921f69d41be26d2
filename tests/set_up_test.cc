// Permissions as the board's user meets them: a door directory and a user
// file it may not write (left owned by root after a test run as root). The
// tests run as root in CI, which ignores permissions, so the look and the
// visit's first pass run in a forked child that has dropped to "nobody".
#include "records/set_up.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "records/checkin.h"
#include "records/user_record.h"
#include "session/errors.h"
#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"

namespace quentar::test {
namespace {

// Runs `probe` as a user who may not write `dir`: in a child that became
// "nobody" when this process is root, else here with `dir` and its files
// made read-only. Returns what probe found wrong ("" when all held), or
// why it could not run.
std::string AsTheBoardsUser(const TempDir& dir,
                            const std::function<std::string()>& probe) {
  chmod(dir.path().c_str(), 0555);
  chmod(dir.File(kUserFileName).c_str(), 0444);
  if (geteuid() != 0) return probe();
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return "skip: no user nobody";
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string found = "could not become nobody";
    if (setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0) {
      found = probe();
    }
    // The parent reads what arrives: the child has no one else to tell.
    (void)!write(fds[1], found.data(), found.size());
    _exit(0);
  }
  close(fds[1]);
  std::string found;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    found.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return found;
}

std::string Expect(bool ok, const std::string& what, const std::string& got) {
  return ok ? "" : what + ": " + got + "\n";
}

TEST(SetUp, APermissionIsNamedWithItsFixAndNeverRetriedAsALock) {
  TestDoor t;
  chmod(t.dir.path().c_str(), 0755);
  t.dir.Write(kUserFileName, "");
  t.dir.Write(kInstructionsName, "How to play\r\n");
  t.door.config.ansiBulletinPath = t.dir.File("Q.ANS");
  t.door.config.plainBulletinPath = t.dir.File("Q.ASC");
  const std::string found = AsTheBoardsUser(t.dir, [&]() -> std::string {
    const Identity who = t.probes.RunningAs();
    const std::string owner = who.user + ":" + who.group;
    std::string wrong;
    // What a visit looks at before its title screen, after the check-in
    // (which names the user file's problem itself, below).
    const auto items = CheckWhatAVisitNeeds(t.probes, t.door.config);
    if (items.size() != 4) return "items: " + std::to_string(items.size());
    const std::string dirFix = "give the board's user write access: chown " +
                               owner + " " + t.dir.path();
    wrong += Expect(!items[0].ok && items[0].fix == dirFix, "directory",
                    SetUpLine(items[0]));
    wrong += Expect(items[1].ok, "PLAYER.DOC", SetUpLine(items[1]));
    wrong += Expect(!items[2].ok && items[2].fix == dirFix, "bulletin",
                    SetUpLine(items[2]));
    // The check-in's first pass fails at once, not after 10 s of retries,
    // with the code of the door's table and the fix after the advice.
    try {
      CheckInPlayer(FileWorkOf(t.door), t.door.config,
                    t.door.session.callerName, t.door.player,
                    t.door.playerAtCheckIn);
      return wrong + "the check-in went through\n";
    } catch (const VisitEnd& end) {
      wrong += Expect(end.code == kErrPermission && end.denied, "code",
                      std::to_string(end.code));
      wrong += Expect(t.clock.slept == 0, "retried for",
                      std::to_string(t.clock.slept));
      const std::string log = ErrorLogText(end.handler, end.code, end.failure);
      const std::string tail =
          "game though.\r\nopening " + t.dir.File(kUserFileName) +
          ": Permission denied\r\nThe door runs as the user " + who.user +
          " (group " + who.group +
          ").\r\nFix: give the board's user write "
          "access: chown " +
          owner + " " + t.dir.File(kUserFileName) + "\r\n";
      wrong += Expect(
          log.size() > tail.size() &&
              log.compare(log.size() - tail.size(), tail.size(), tail) == 0,
          "error log", log);
    }
    return wrong;
  });
  chmod(t.dir.path().c_str(), 0700);
  if (found.rfind("skip: ", 0) == 0) GTEST_SKIP() << found;
  EXPECT_EQ(found, "");
}

// A lock another node holds stays a sharing conflict: it is waited out.
TEST(SetUp, ALockHeldElsewhereIsStillRetried) {
  TestDoor t;
  OtherNode other(t.dir.path());
  ASSERT_TRUE(other.Hold(LockMode::kExclusive));
  int tries = 0;
  Guard(FileWorkOf(t.door), Handler::kCheckIn, [&]() -> Status {
    if (++tries == 3) other.Release();
    UserFilePass pass;
    return OpenUserFile(*t.door.io.files, LockMode::kShared, pass);
  });
  EXPECT_GE(tries, 3);
  EXPECT_GT(t.clock.slept, 0);
}

// The user file's item: what it holds when whole, and each kind of damage
// named with the visit's consequence.
TEST(SetUp, TheUserFileIsCountedOrItsDamageNamed) {
  const std::string whole =
      UserFileBytes({Player("ANN", "01-02-2026"), Player("BOB", "01-02-2026"),
                     Player("OLD", "01-02-2020", 0, 0, 0, 0, 'Y')});
  std::string badDate = whole;
  badDate.replace(75 + kDateOffset, kDateSize, "2026-01-02");
  const struct {
    std::string bytes;
    bool ok;
    std::string line;  // after "QUENTAR.USR "
  } cases[] = {
      {whole, true, "holds 2 players and 1 purged slot"},
      {whole.substr(0, 160), false,
       "PATH is damaged: its 160 bytes are not whole 75-byte records. Fix: "
       "restore it from a backup; every visit ends with an error until then"},
      {badDate, false,
       "PATH is damaged: record 2 holds no valid MM-DD-YYYY date. Fix: "
       "restore it from a backup; every visit ends with an error until then"},
  };
  for (const auto& c : cases) {
    TestDoor t;
    SCOPED_TRACE(c.line);
    t.dir.Write(kUserFileName, c.bytes);
    t.dir.Write("q.cfg",
                "B\r\n\r\nDOOR.SYS\r\nQ.ANS\r\nQ."
                "ASC\r\n5\r\n\r\n0\r\nY\r\nY\r\n\r\n30\r\n");
    std::string line = "(no item)";
    bool ok = false;
    for (const SetUpItem& item :
         CheckSetUp(FileWorkOf(t.door), "q.cfg", t.door.config)) {
      if (item.text.rfind("QUENTAR.USR ", 0) != 0) continue;
      if (item.text.find("player") == std::string::npos &&
          item.text.find("damaged") == std::string::npos) {
        continue;  // the access item
      }
      line = SetUpLine(item);
      ok = item.ok;
    }
    std::string expected = "QUENTAR.USR " + c.line;
    const size_t path = expected.find("PATH");
    if (path != std::string::npos) {
      expected.replace(path, 4, t.dir.File(kUserFileName));
    }
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(line, expected);
  }
}

// The items of --check for a configuration of the twelve lines given
// (line 4 and 5, 6 and 12 as `lines` says), run in the test's directory.
std::vector<SetUpItem> CheckLines(TestDoor& t, const std::string& four,
                                  const std::string& five,
                                  const std::string& six,
                                  const std::string& twelve) {
  t.dir.Write("q.cfg", "B\r\n\r\nDOOR.SYS\r\n" + four + "\r\n" + five + "\r\n" +
                           six + "\r\n1\r\n0\r\nY\r\nY\r\n\r\n" + twelve +
                           "\r\n");
  return CheckSetUp(FileWorkOf(t.door), "q.cfg", t.door.config);
}

// The line of the item about `subject`, or "(no item)".
std::string LineAbout(const std::vector<SetUpItem>& items,
                      const std::string& subject) {
  for (const SetUpItem& item : items) {
    if (item.text.find(subject) != std::string::npos) {
      return (item.ok ? "ok " : "WRONG ") + SetUpLine(item);
    }
  }
  return "(no item)";
}

// Lines 6 and 12 as the door reads them: a value with more after its
// number is read as the number alone (and callers read line 6 as written);
// a limit of 0 or less a day lets nobody play.
TEST(SetUp, OddNumbersSayHowTheDoorReadsThem) {
  const struct {
    const char* six;
    const char* twelve;
    std::string six_line;  // after "line 6 (plays a day) "
    std::string twelve_line;
  } cases[] = {
      {"5", "30", "ok line 6 (plays a day) \"5\" is a number",
       "ok line 12 (days before a purge) \"30\" is a number"},
      {" 5 ", "0", "ok line 6 (plays a day) \" 5 \" is a number",
       "ok line 12 (days before a purge) \"0\" is a number"},
      {"1O", "30x",
       "WRONG line 6 (plays a day) \"1O\" is read as 1, the rest of the line "
       "left out; callers read \"1O\" as the day's limit. Fix: write the "
       "number alone on line 6",
       "WRONG line 12 (days before a purge) \"30x\" is read as 30, the rest "
       "of the line left out. Fix: write the number alone on line 12"},
      {"0", "30",
       "WRONG line 6 (plays a day) \"0\" is 0: no caller may deal a game, "
       "ever. Fix: write on line 6 how many games a caller may deal a day, 1 "
       "or more",
       "ok line 12 (days before a purge) \"30\" is a number"},
      {"-1", "30",
       "WRONG line 6 (plays a day) \"-1\" is -1: no caller may deal a game, "
       "ever. Fix: write on line 6 how many games a caller may deal a day, 1 "
       "or more",
       "ok line 12 (days before a purge) \"30\" is a number"},
      {"five", "30",
       "WRONG line 6 (plays a day) \"five\" is not a number: it counts as 0. "
       "Fix: write the number alone on line 6",
       "ok line 12 (days before a purge) \"30\" is a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.six);
    TestDoor t;
    const auto items = CheckLines(t, "Q.ANS", "Q.ASC", c.six, c.twelve);
    EXPECT_EQ(LineAbout(items, "line 6 "), c.six_line);
    EXPECT_EQ(LineAbout(items, "line 12 "), c.twelve_line);
  }
}

// A bulletin path on a file that is no bulletin (another node's
// configuration), or on one of the door's own files, is wrong once, with
// its fix and no "ok" for the same bulletin before it; a control byte of a
// line shows as "?".
TEST(SetUp, EachWrongBulletinIsOneLineWithItsFix) {
  TestDoor t;
  t.dir.Write("node1.cfg", "Quiet Harbour BBS\r\n");
  t.dir.Write(kUserFileName, "");
  const auto items = CheckLines(t, "node1.cfg", "QUENTAR.USR", "5", "30");
  std::vector<std::string> ansi, plain;
  for (const SetUpItem& item : items) {
    if (item.text.find("ANSI bulletin") != std::string::npos) {
      ansi.push_back((item.ok ? "ok " : "WRONG ") + SetUpLine(item));
    }
    if (item.text.find("plain bulletin") != std::string::npos) {
      plain.push_back((item.ok ? "ok " : "WRONG ") + SetUpLine(item));
    }
  }
  EXPECT_EQ(ansi, std::vector<std::string>{
                      "WRONG the ANSI bulletin " + t.dir.File("node1.cfg") +
                      " is a file that is no bulletin (it begins \"Quiet "
                      "Harbour BBS??\"): a visit would refuse to replace it, "
                      "and end with error 54. Fix: give the ANSI bulletin "
                      "(line 4) a file of its own, or empty this file if it "
                      "is the bulletin"});
  EXPECT_EQ(plain, std::vector<std::string>{
                       "WRONG The plain bulletin (line 5) QUENTAR.USR is the "
                       "user file QUENTAR.USR. Fix: give each bulletin a file "
                       "of its own"});

  TestDoor shown;
  const auto harmless =
      CheckLines(shown, "x\x1b]0;PWNED\a/Q.ANS", "Q.ASC", "5", "30");
  const std::string line = LineAbout(harmless, "ANSI bulletin (line 4)");
  EXPECT_NE(line.find("x?]0;PWNED?/Q.ANS"), std::string::npos) << line;
  EXPECT_EQ(line.find('\x1b'), std::string::npos);
}

// A door directory the board's user cannot write: the user file, the logs
// that are not there yet cannot be made, and each says so with the
// directory's fix instead of "the first visit makes it".
TEST(SetUp, FilesThatCannotBeMadeAreWrongWithTheDirectorysFix) {
  struct Unwritable : PosixProbes {
    using PosixProbes::PosixProbes;
    PathFacts LookAt(const std::string& path) override {
      PathFacts facts = PosixProbes::LookAt(path);
      if (path == ".") {
        facts.writable = false;
        facts.reason = "Permission denied";
        facts.owner = "root:root";
      }
      return facts;
    }
  };
  TestDoor t;
  Unwritable probes(t.dir.path());
  t.door.io.probes = &probes;
  const auto items = CheckLines(t, "Q.ANS", "Q.ASC", "5", "30");
  for (const char* name : {"QUENTAR.USR ", "QUENTAR.ERR ", "QUENTAR.LOG "}) {
    SCOPED_TRACE(name);
    const std::string line = LineAbout(items, name);
    EXPECT_EQ(line.rfind("WRONG ", 0), 0u) << line;
    EXPECT_NE(line.find("cannot be made"), std::string::npos) << line;
    const std::string dir = " " + t.dir.path();
    EXPECT_EQ(line.rfind(dir), line.size() - dir.size())
        << "the fix names the directory: " << line;
  }
}

// Line 9 not Y: the serial device is opened without waiting and closed at
// once (a pseudo-terminal stands in for the modem's device).
TEST(SetUp, TheSerialDeviceOfLineSevenIsTriedWithoutWaiting) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  TestDoor t;
  const std::string missing = t.dir.File("ttyNONE");
  for (const std::string& device : {std::string(name), missing}) {
    SCOPED_TRACE(device);
    t.dir.Write("q.cfg", "B\r\n\r\nDOOR.SYS\r\nQ.ANS\r\nQ.ASC\r\n5\r\n" +
                             device + "\r\n0\r\nN\r\nY\r\n\r\n30\r\n");
    std::string line;
    bool ok = false;
    for (const SetUpItem& item :
         CheckSetUp(FileWorkOf(t.door), "q.cfg", t.door.config)) {
      if (item.text.rfind("line 9 ", 0) != 0) continue;
      line = SetUpLine(item);
      ok = item.ok;
    }
    if (device == missing) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(line, "line 9 \"N\" is not Y: the serial device " + missing +
                          " cannot be opened: opening " + missing +
                          ": No such file or directory. Fix: set line 9 to "
                          "exactly Y for a stdio door, or check the device "
                          "and the board's user's access to it (on Debian "
                          "the dialout group)");
    } else {
      EXPECT_TRUE(ok) << line;
      EXPECT_EQ(line, "line 9 \"N\" is not Y: the serial device " + device +
                          " opens");
    }
  }
  close(master);
}

}  // namespace
}  // namespace quentar::test
