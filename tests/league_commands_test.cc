// The league commands on a real door directory: the export's packet copy,
// flow file and busy flag; the import taking, refusing and setting aside
// packets without one stopping the others, an older packet after a newer
// one, a second import; the refusals before anything is touched.
#include "league/commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/files.h"
#include "league/packet.h"
#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"

namespace quentar::test {
namespace {

constexpr char kKey[] = "salt-and-tide-2026-league";
constexpr char kLeague[] = "Harbour League";
constexpr int64_t kNow = 1800000000;

struct Board {
  TempDir dir;
  FakeClock clock;
  PosixFileSystem files{dir.path()};
  Platform io;
  std::string out, err;
  // Another process's hold on a file of the door's directory.
  PosixFileSystem other{dir.path()};
  std::unique_ptr<RecordFile> held;

  Board() {
    // The fake clock moves only when the command sleeps: a lock held
    // elsewhere is tried once a step, and the command's own wait counts.
    files.set_lock_wait_seconds(0);
    io.clock = &clock;
    io.files = &files;
    clock.today = "12-25-2026";
    mkdir(dir.File("inb").c_str(), 0755);
    mkdir(dir.File("outb").c_str(), 0755);
    dir.Write("quentar.cfg",
              "Quiet Harbour BBS\r\nnot used\r\nDOOR.SYS\r\nHIGH.ANS\r\n"
              "HIGH.ASC\r\n5\r\n1\r\n0\r\nY\r\nY\r\nnot used\r\n30\r\n");
    Settings("");
    dir.Write(
        kUserFileName,
        UserFileBytes({Player("GRACE HOPPER", "12-21-2026", 400, 9),
                       Player("GONE", "12-21-2026", 999, 1, 0, 0, 'Y'),
                       Player("ADA LOVELACE", "12-20-2026", 900, 12, 0, 5)}));
  }
  void Settings(const std::string& extra) {
    dir.Write("QUENTAR.LGC",
              "league = Harbour League\nboard = HARBOUR\nkey = " +
                  std::string(kKey) + "\ninbound = " + dir.File("inb") +
                  "\noutbound = " + dir.File("outb") +
                  "\nzone = 1\nnode = 1:1/2\nnode = 1:1/3\n"
                  "ansi_bulletin = LEAGUE.ANS\nplain_bulletin = LEAGUE.ASC\n" +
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
  // A packet from another board, dropped into the inbound.
  void Receive(const std::string& name, const std::string& id, int64_t stamp,
               const std::vector<LeaguePlayer>& players,
               const std::string& key = kKey) {
    BoardStanding b;
    b.id = id;
    b.name = id + " BBS";
    b.stamp = stamp;
    b.players = players;
    dir.Write("inb/" + name, EncodePacket(kLeague, b, key));
  }
  std::vector<std::string> Inbound() {
    std::vector<std::string> names;
    EXPECT_TRUE(files.ListFiles(dir.File("inb"), names).ok());
    return names;
  }
};

TEST(LeagueExport, QueuesACopyForEveryNodeUnderTheMailersBusyFlag) {
  Board a;
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  const std::string copy = a.dir.File("outb/HARBOUR-1800000000-00010002.qlp");
  EXPECT_EQ(a.dir.Read("outb/00010002.flo"), "^" + copy + "\n");
  EXPECT_EQ(a.dir.Read("outb/00010003.flo"),
            "^" + a.dir.File("outb/HARBOUR-1800000000-00010003.qlp") + "\n");
  EXPECT_FALSE(a.dir.Has("outb/00010002.bsy"));
  BoardStanding sent;
  std::string why;
  ASSERT_TRUE(DecodePacket(a.dir.Read("outb/HARBOUR-1800000000-00010002.qlp"),
                           kLeague, kKey, kNow, sent, why))
      << why;
  EXPECT_EQ(sent.name, "Quiet Harbour BBS");
  ASSERT_EQ(sent.players.size(), 2u);  // the purged slot is not sent
  EXPECT_EQ(sent.players[0].name, "ADA LOVELACE");
  EXPECT_EQ(sent.players[1].name, "GRACE HOPPER");

  // A second export in the same second gets a later stamp; the flow file
  // keeps both lines.
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  EXPECT_TRUE(a.dir.Has("outb/HARBOUR-1800000001-00010002.qlp"));
  EXPECT_EQ(a.dir.Read("outb/00010002.flo"),
            "^" + copy + "\n^" +
                a.dir.File("outb/HARBOUR-1800000001-00010002.qlp") + "\n");
}

TEST(LeagueExport, SkipsANodeTheMailerHoldsAndLeavesItsFlagAlone) {
  Board a;
  a.dir.Write("outb/00010002.bsy", "binkd\n");
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  EXPECT_GT(a.clock.slept, 9.9);  // waited for the mailer first
  EXPECT_EQ(a.dir.Read("outb/00010002.bsy"), "binkd\n");
  EXPECT_FALSE(a.dir.Has("outb/00010002.flo"));
  EXPECT_FALSE(a.dir.Has("outb/HARBOUR-1800000000-00010002.qlp"));
  EXPECT_TRUE(a.dir.Has("outb/00010003.flo"));
  EXPECT_NE(a.out.find("1:1/2 skipped: the mailer holds"), std::string::npos)
      << a.out;
  EXPECT_NE(a.dir.Read("QUENTAR.LGL").find("queued for 1 of 2 nodes"),
            std::string::npos);
}

TEST(LeagueExport, ANodeThatCannotBeWrittenFailsAndTheOthersAreQueued) {
  Board a;
  a.Settings("node = 1:1/4.5\n");  // its point directory is not there
  EXPECT_EQ(a.Run("--league-export"), 2);
  EXPECT_NE(a.out.find("1:1/4.5 skipped: creating "), std::string::npos)
      << a.out;
  EXPECT_NE(a.err.find("could not be queued for every node"),
            std::string::npos);
  EXPECT_TRUE(a.dir.Has("outb/00010002.flo"));
  EXPECT_TRUE(a.dir.Has("outb/00010003.flo"));
  EXPECT_FALSE(a.dir.Has("outb/HARBOUR-1800000000-00010004.5.qlp"));
  EXPECT_FALSE(a.dir.Has("outb/00010004.pnt/00000005.bsy"));
  EXPECT_TRUE(a.dir.Has("LEAGUE.ASC"));
}

TEST(LeagueImport, TakesGoodPacketsAndSetsTheOthersAsideWithoutStopping) {
  Board b;
  const std::string users = b.dir.Read(kUserFileName);
  b.dir.Write("inb/aaa.qlp", "QUENTAR-LEAGUE-PACKET 1\nleague 00\n");
  b.Receive("bbb.qlp", "FORGER", kNow - 5,
            {{"MALLORY", 99999, 1, 1, "12-24-2026"}},
            "not-the-league-key-at-all");
  b.Receive("ccc.QLP", "HARBOUR", kNow - 5, {});  // this board's own id
  b.Receive("ddd.qlp.1", "LIGHT", kNow - 10,
            {{"ALAN TURING", 700, 10, 4, "12-22-2026"}});
  b.dir.Write("inb/00010001.pkt", "netmail for the tosser");
  b.dir.Write("inb/e\x1b[2Jvil.qlp", "\x1b]0;owned\x07");
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;

  EXPECT_EQ(b.Inbound(), (std::vector<std::string>{
                             "00010001.pkt", "aaa.qlp.bad", "bbb.qlp.bad",
                             "ccc.QLP.bad", "e\x1b[2Jvil.qlp.bad"}));
  // The sender's file names reach the sysop's terminal harmless.
  EXPECT_NE(b.out.find("e?[2Jvil.qlp refused"), std::string::npos) << b.out;
  EXPECT_EQ(b.out.find('\x1b'), std::string::npos);
  EXPECT_NE(b.out.find("bbb.qlp refused: it is not signed with this "
                       "league's key (set aside as .bad)"),
            std::string::npos)
      << b.out;
  EXPECT_NE(b.out.find("ddd.qlp.1 taken: board LIGHT, 1 players"),
            std::string::npos);
  EXPECT_NE(b.dir.Read("QUENTAR.LGL").find("12-25-2026 12:00:00 import: "),
            std::string::npos);
  const std::string plain = b.dir.Read("LEAGUE.ASC");
  EXPECT_NE(plain.find("ALAN TURING         LIGHT"), std::string::npos);
  EXPECT_NE(plain.find("ADA LOVELACE        HARBOUR"), std::string::npos);
  EXPECT_EQ(plain.find("MALLORY"), std::string::npos);
  EXPECT_TRUE(b.dir.Has("LEAGUE.ANS"));
  EXPECT_EQ(b.dir.Read(kUserFileName), users);  // only read

  // Again: nothing there, nothing changes.
  const std::string standings = b.dir.Read("QUENTAR.LGS");
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_EQ(b.dir.Read("QUENTAR.LGS"), standings);
  EXPECT_NE(b.out.find("no packets"), std::string::npos);
}

TEST(LeagueImport, AnOlderPacketNeverReplacesANewerOne) {
  Board b;
  b.Receive("new.qlp", "LIGHT", kNow - 10, {{"NEW", 5, 1, 0, "12-24-2026"}});
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  const std::string standings = b.dir.Read("QUENTAR.LGS");
  for (int64_t stamp : {kNow - 20, kNow - 10}) {
    b.Receive("old.qlp", "LIGHT", stamp, {{"OLD", 5, 1, 0, "12-23-2026"}});
    ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
    EXPECT_TRUE(b.Inbound().empty());
    EXPECT_EQ(b.dir.Read("QUENTAR.LGS"), standings) << stamp;
    EXPECT_NE(b.out.find("as new or newer"), std::string::npos);
  }
  b.Receive("newer.qlp", "LIGHT", kNow, {{"NEWER", 5, 1, 0, "12-24-2026"}});
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  const std::string plain = b.dir.Read("LEAGUE.ASC");
  EXPECT_NE(plain.find("NEWER"), std::string::npos);
  EXPECT_EQ(plain.find("NEW "), std::string::npos);
}

TEST(LeagueCommands, RefuseBeforeTouchingAnything) {
  struct Case {
    const char* name;
    std::function<void(Board&)> setUp;
    const char* message;
  };
  const Case cases[] = {
      {"no settings",
       [](Board& b) { EXPECT_TRUE(b.files.RemoveFile("QUENTAR.LGC").ok()); },
       "No league is set up"},
      {"a faulty setting", [](Board& b) { b.Settings("zone = 3\n"); },
       "line 11: zone"},
      {"a bulletin over the user file",
       [](Board& b) {
         b.dir.Write("QUENTAR.LGC",
                     b.dir.Read("QUENTAR.LGC")
                         .replace(b.dir.Read("QUENTAR.LGC").find("LEAGUE.ANS"),
                                  10, "quentar.usr"));
       },
       "is the door's file QUENTAR.USR"},
      {"damaged standings",
       [](Board& b) { b.dir.Write("QUENTAR.LGS", "QUENTAR-LEAGUE-ST"); },
       "QUENTAR.LGS is not valid"},
      {"a node holds the user file",
       [](Board& b) {
         EXPECT_TRUE(
             b.other.OpenRecords(kUserFileName, LockMode::kExclusive, b.held)
                 .ok());
       },
       "QUENTAR.USR could not be read: locking"},
      {"another run holds the lock",
       [](Board& b) {
         EXPECT_TRUE(
             b.other.OpenRecords("QUENTAR.LGK", LockMode::kExclusive, b.held)
                 .ok());
       },
       "Another league import or export holds QUENTAR.LGK"},
  };
  for (const Case& c : cases) {
    Board b;
    b.Receive("p.qlp", "LIGHT", kNow, {{"X", 1, 1, 0, "12-24-2026"}});
    c.setUp(b);
    const std::string standings =
        b.dir.Has("QUENTAR.LGS") ? b.dir.Read("QUENTAR.LGS") : "";
    for (const char* verb : {"--league-import", "--league-export"}) {
      EXPECT_EQ(b.Run(verb), 1) << c.name;
      EXPECT_NE(b.err.find(c.message), std::string::npos)
          << c.name << ": " << b.err;
    }
    EXPECT_EQ(b.Inbound(), std::vector<std::string>{"p.qlp"}) << c.name;
    EXPECT_FALSE(b.dir.Has("LEAGUE.ANS")) << c.name;
    EXPECT_FALSE(b.dir.Has("outb/00010002.flo")) << c.name;
    EXPECT_EQ(b.dir.Has("QUENTAR.LGS") ? b.dir.Read("QUENTAR.LGS") : "",
              standings)
        << c.name;
  }
}

}  // namespace
}  // namespace quentar::test
