// The league after a visit, with the real program: when QUENTAR.LGC asks
// for it, the import and export run after the goodbye in a process of
// their own and the visit ends as ever; without QUENTAR.LGC a visit
// leaves no league file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "league/signing.h"
#include "tests/e2e/visit_support.h"

namespace quentar::test {
namespace {

constexpr size_t kNotFound = std::string::npos;

class LeagueAfterVisit : public DoorTest {
 protected:
  // A visit of one game, quit at once, the high scores declined.
  void Visit() {
    WriteFiles(ConfigFile(), DoorSys().Text());
    Launch({});
    size_t at = door.WaitForCaller(kTitleQuestion, 10);
    ASSERT_NE(at, kNotFound) << door.caller() << door.errors();
    at = Answer("3", kBoardEnd, at);
    ASSERT_NE(at, kNotFound);
    at = Answer("Q", kPlayAgain, at);
    ASSERT_NE(at, kNotFound);
    at = Answer("N", kHighScoreOffer, at);
    ASSERT_NE(at, kNotFound);
    door.Pause(0.05);
    door.SendCaller("N");
    int status = door.Wait(10);
    ASSERT_EQ(status, 0) << DescribeStatus(status);
    EXPECT_NE(door.caller().find("Now returning you to Quiet Harbour BBS!"),
              kNotFound);
  }
  // Waits up to `seconds` for a file of the door's directory.
  bool Appears(const std::string& name, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.05) {
      if (dir.Has(name)) return true;
      usleep(50000);
    }
    return dir.Has(name);
  }
};

TEST_F(LeagueAfterVisit, RunsAfterTheGoodbyeWhenTheSettingsAskForIt) {
  mkdir(dir.File("inb").c_str(), 0755);
  mkdir(dir.File("outb").c_str(), 0755);
  dir.Write("QUENTAR.LGC",
            "league = Harbour League\nboard = HARBOUR\nmember = LIGHT " +
                HexOf(PublicKeyOf(std::string(kSeedBytes, '\x02'))) +
                "\ninbound = " + dir.File("inb") +
                "\noutbound = " + dir.File("outb") +
                "\nzone = 1\nnode = 1:1/2\nansi_bulletin = LEAGUE.ANS\n"
                "plain_bulletin = LEAGUE.ASC\nafter_visit = both\n");
  dir.Write("QUENTAR.KEY", KeyFileText(std::string(kSeedBytes, '\x01')));
  dir.Write("inb/broken.qlp", "not a packet\n");
  Visit();
  ASSERT_TRUE(Appears("LEAGUE.ASC", 10)) << "the league run did not finish";
  EXPECT_TRUE(dir.Has("outb/00010002.flo"));
  EXPECT_TRUE(dir.Has("inb/broken.qlp.bad"));
  EXPECT_NE(dir.Read("LEAGUE.ASC").find("Ada Lovelace"), kNotFound);
  const std::string log = dir.Read("QUENTAR.LGL");
  EXPECT_NE(log.find("import: "), kNotFound) << log;
  EXPECT_NE(log.find("queued for 1 of 1 nodes"), kNotFound) << log;
}

TEST_F(LeagueAfterVisit, NothingHappensWithoutALeague) {
  Visit();
  usleep(200000);
  for (const char* name : {"QUENTAR.LGS", "QUENTAR.LGK", "QUENTAR.LGL"}) {
    EXPECT_FALSE(dir.Has(name)) << name;
  }
}

}  // namespace
}  // namespace quentar::test
