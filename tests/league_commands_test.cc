// The league commands on a real door directory: the export's packet copy,
// flow file and busy flag; the import taking, refusing and setting aside
// packets without one stopping the others, an older packet after a newer
// one, a second import; the refusals before anything is touched.
#include "league/commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/files/files.h"
#include "platform/posix/probes.h"
#include "league/check.h"
#include "league/packet.h"
#include "league/signing.h"
#include "tests/support/fakes.h"
#include "tests/support/forwarding_files.h"
#include "tests/support/records_fixtures.h"
#include "tests/league_board.h"

namespace quentar::test {
namespace {

// Each seed is one byte repeated, so the key pairs are the same in every run and a failure can be
// repeated. The order of these constants matters: kMembers derives its public keys from both seeds
// and kHarbour quotes kMembers, and objects at namespace scope are built in the order they are
// written. Moved above what it reads, one of them would be made from strings not yet constructed.
const std::string kHarbourSeed(kSeedBytes, '\x01');
const std::string kLightSeed(kSeedBytes, '\x02');
const std::vector<LeagueMember> kMembers = {
    {"HARBOUR", PublicKeyOf(kHarbourSeed)}, {"LIGHT", PublicKeyOf(kLightSeed)}};
// Two nodes, and three players of whom one is purged.
const LeagueBoardPlan kHarbour = {
    "member = HARBOUR " + HexOf(kMembers[0].publicKey) + "\nmember = LIGHT " +
        HexOf(kMembers[1].publicKey) + "\n",
    "node = 1:1/2\nnode = 1:1/3\n",
    kHarbourSeed,
    {Player("GRACE HOPPER", "12-21-2026", 400, 9),
     Player("GONE", "12-21-2026", 999, 1, 0, 0, 'Y'),
     Player("ADA LOVELACE", "12-20-2026", 900, 12, 0, 5)}};

// A packet from another board, dropped into the inbound.
void Receive(LeagueBoard& b, const std::string& name, const std::string& id,
             int64_t stamp, const std::vector<LeaguePlayer>& players,
             const std::string& seed = kLightSeed) {
  // The id and the signing seed are separate on purpose: by default the packet is signed with
  // LIGHT's key whatever `id` says, so a test can forge by passing id LIGHT with HARBOUR's seed.
  // `stamp` goes inside the packet, where the import compares it with the standing it already has.
  BoardStanding standing;
  standing.id = id;
  standing.name = id + " BBS";
  standing.stamp = stamp;
  standing.players = players;
  b.dir.Write("inb/" + name, EncodePacket(kLeague, standing, seed));
}

TEST(LeagueExport, QueuesACopyForEveryNodeUnderTheMailersBusyFlag) {
  LeagueBoard a(kHarbour);
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  // The copy's name is built from the board's id, the stamp and the node in hex, four digits for
  // the net and four for the node: 1:1/2 gives 00010002. The stamp is the `now` handed to Run,
  // kNow.
  const std::string copy = a.dir.File("outb/HARBOUR-1800000000-00010002.qlp");
  // A leading ^ in a flow file tells the mailer to delete the file once it is sent. That is why
  // each node gets a copy of its own: with a shared one, the first node's session would take the
  // packet away from the second.
  EXPECT_EQ(a.dir.Read("outb/00010002.flo"), "^" + copy + "\n");
  EXPECT_EQ(a.dir.Read("outb/00010003.flo"),
            "^" + a.dir.File("outb/HARBOUR-1800000000-00010003.qlp") + "\n");
  // The flag must be gone when the run ends. One left behind would keep the mailer from this node
  // until somebody removed it.
  EXPECT_FALSE(a.dir.Has("outb/00010002.bsy"));
  BoardStanding sent;
  std::string why;
  ASSERT_TRUE(DecodePacket(a.dir.Read("outb/HARBOUR-1800000000-00010002.qlp"),
                           kLeague, kMembers, kNow, sent, why))
      << why;
  // The name is the first line of quentar.cfg, not the board's id HARBOUR from QUENTAR.LGC.
  EXPECT_EQ(sent.name, "Quiet Harbour BBS");
  ASSERT_EQ(sent.players.size(), 2u);  // the purged slot is not sent
  // Players go out best score first, not in the user file's order: 900 comes before 400 although
  // GRACE HOPPER has the earlier slot. The purged GONE, with 999, would have led the list.
  EXPECT_EQ(sent.players[0].name, "ADA LOVELACE");
  EXPECT_EQ(sent.players[1].name, "GRACE HOPPER");

  // A second export in the same second gets a later stamp; the flow file
  // keeps both lines.
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  // The clock still says 1800000000, so the stamp is the last one sent plus one. Reusing it would
  // collide with the first copy's name, and the receiving boards drop a packet whose stamp is no
  // newer than the one they have.
  EXPECT_TRUE(a.dir.Has("outb/HARBOUR-1800000001-00010002.qlp"));
  EXPECT_EQ(a.dir.Read("outb/00010002.flo"),
            "^" + copy + "\n^" +
                a.dir.File("outb/HARBOUR-1800000001-00010002.qlp") + "\n");
}

// A node the mailer holds counts as postponed, not failed: the run still ends with 0 and the log
// says how many nodes were reached. Compare the next test, where a node that cannot be written
// makes the status 2.
TEST(LeagueExport, SkipsANodeTheMailerHoldsAndLeavesItsFlagAlone) {
  LeagueBoard a(kHarbour);
  a.dir.Write("outb/00010002.bsy", "binkd\n");
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  // The wait is about ten seconds of the fake clock, so the test itself takes no such time. The
  // bound lies a little under ten so that a sum of fractional sleeps falling just short still
  // passes.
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
  LeagueBoard a(kHarbour);
  // Settings writes the file anew and puts this line after the plan's own, so the board now has
  // three nodes. Point 5 of node 1:1/4 has its flow file and flag in the directory 00010004.pnt,
  // which the fixture does not make.
  a.Settings("node = 1:1/4.5\n");  // its point directory is not there
  EXPECT_EQ(a.Run("--league-export"), 2);
  EXPECT_NE(a.out.find("1:1/4.5 skipped: creating "), std::string::npos)
      << a.out;
  EXPECT_NE(a.err.find("could not be queued for every node"),
            std::string::npos);
  EXPECT_TRUE(a.dir.Has("outb/00010002.flo"));
  EXPECT_TRUE(a.dir.Has("outb/00010003.flo"));
  // The failed node leaves neither packet nor flag, so a later export starts clean for it. The
  // bulletin checked below is written even though the run ends with 2.
  EXPECT_FALSE(a.dir.Has("outb/HARBOUR-1800000000-00010004.5.qlp"));
  EXPECT_FALSE(a.dir.Has("outb/00010004.pnt/00000005.bsy"));
  EXPECT_TRUE(a.dir.Has("LEAGUE.ASC"));
}

// Anyone who may write the mailer's outbound may plant a link under the
// next packet's name or a flow file's: the export writes through neither.
TEST(LeagueExport, NeverWritesThroughALinkPlantedInTheOutbound) {
  LeagueBoard a(kHarbour);
  a.dir.Write("victim", "precious\n");
  // The name can be known beforehand because it holds only the board, the stamp and the node. Node
  // 1:1/2 gets the link in place of its packet and node 1:1/3 in place of its flow file, so both
  // ways of writing, creating and appending, are tried in one run.
  ASSERT_EQ(symlink(a.dir.File("victim").c_str(),
                    a.dir.File("outb/HARBOUR-1800000000-00010002.qlp").c_str()),
            0);
  ASSERT_EQ(symlink(a.dir.File("victim").c_str(),
                    a.dir.File("outb/00010003.flo").c_str()),
            0);
  EXPECT_EQ(a.Run("--league-export"), 2);
  EXPECT_EQ(a.dir.Read("victim"), "precious\n");
  EXPECT_NE(a.out.find("1:1/2 skipped: creating " +
                       a.dir.File("outb/HARBOUR-1800000000-00010002.qlp") +
                       ": something is there already"),
            std::string::npos)
      << a.out;
  EXPECT_NE(
      a.out.find("1:1/3 skipped: appending to " +
                 a.dir.File("outb/00010003.flo") + ": it is a symbolic link"),
      std::string::npos)
      << a.out;
  // Nothing of ours is left behind for either node.
  EXPECT_FALSE(a.dir.Has("outb/00010002.flo"));
  // For node 1:1/3 the packet's own name was free and only the flow file was refused. A packet
  // left without a flow line would lie in the outbound with nothing to send it.
  EXPECT_FALSE(a.dir.Has("outb/HARBOUR-1800000000-00010003.qlp"));
  EXPECT_FALSE(a.dir.Has("outb/00010003.bsy"));
}

// Files that are in the inbound when it is listed but swapped for a link
// or a FIFO before they are read.
class SwappingInbound : public ForwardingFiles {
 public:
  // Holds a reference to the board's directory, so the board must outlive this object. It works
  // only once io.files points to it, since the commands reach the disk through that pointer.
  SwappingInbound(FileSystem& real, TempDir& dir)
      : ForwardingFiles(real), dir_(dir) {}
  Status ListFiles(const std::string& d,
                   std::vector<std::string>& names) override {
    // The real listing comes first, so the command is handed names that were plain files a moment
    // ago; a check made while listing would not notice the swap. `d` is not looked at: any listing
    // swaps both names again, and unlink's result is ignored because a name may already have been
    // moved aside.
    Status s = ForwardingFiles::ListFiles(d, names);
    unlink(dir_.File("inb/a.qlp").c_str());
    EXPECT_EQ(
        symlink(dir_.File("shadow").c_str(), dir_.File("inb/a.qlp").c_str()),
        0);
    unlink(dir_.File("inb/b.qlp").c_str());
    // A FIFO with no writer blocks a plain open for reading, so an import that opened b.qlp
    // without care would hang here instead of failing.
    EXPECT_EQ(mkfifo(dir_.File("inb/b.qlp").c_str(), 0644), 0);
    return s;
  }

 private:
  TempDir& dir_;
};

TEST(LeagueImport, APacketSwappedForALinkIsRefusedNotFollowed) {
  LeagueBoard b(kHarbour);
  SwappingInbound swapping(b.files, b.dir);
  b.io.files = &swapping;
  // The decoy: a valid packet outside the inbound.
  BoardStanding decoy;
  // The decoy is signed with LIGHT's real key and stamped kNow, newer than the kNow - 5 of the
  // packets it stands in for. Nothing in its content would get it refused, so SHADOW stays out of
  // the bulletin only if the link is not followed.
  decoy.id = "LIGHT";
  decoy.name = "Shadow";
  decoy.stamp = kNow;
  decoy.players = {{"SHADOW", 99999, 1, 1, "12-24-2026"}};
  b.dir.Write("shadow", EncodePacket(kLeague, decoy, kLightSeed));
  Receive(b, "a.qlp", "LIGHT", kNow - 5, {});
  Receive(b, "b.qlp", "LIGHT", kNow - 5, {});
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_EQ(b.dir.Read("LEAGUE.ASC").find("SHADOW"), std::string::npos);
  EXPECT_NE(b.out.find("a.qlp refused: reading " + b.dir.File("inb/a.qlp") +
                       ": it is a symbolic link (set aside as .bad)"),
            std::string::npos)
      << b.out;
  EXPECT_NE(b.out.find("b.qlp refused: reading"), std::string::npos);
  // Setting a.qlp aside renames the link itself; the file it points to stays where it was.
  EXPECT_TRUE(b.dir.Has("shadow"));
}

// One run meets every kind of file at once, and the good packet comes after three bad ones in name
// order, so a run that stopped at the first refusal would miss ALAN TURING. Refusals do not change
// the exit status, which stays 0.
TEST(LeagueImport, TakesGoodPacketsAndSetsTheOthersAsideWithoutStopping) {
  LeagueBoard b(kHarbour);
  const std::string users = b.dir.Read(kUserFileName);
  b.dir.Write("inb/aaa.qlp", "QUENTAR-LEAGUE-PACKET 1\nleague 00\n");
  // A member's key signing for another board.
  Receive(b, "bbb.qlp", "LIGHT", kNow - 5,
          {{"MALLORY", 99999, 1, 1, "12-24-2026"}}, kHarbourSeed);
  // This board's own id.
  Receive(b, "ccc.QLP", "HARBOUR", kNow - 5, {}, kHarbourSeed);
  // The ending .qlp.1, a number added to a name already in use, still counts as a packet, as does
  // the upper-case .QLP above. The .pkt file below does not and must be left for the program it
  // belongs to.
  Receive(b, "ddd.qlp.1", "LIGHT", kNow - 10,
          {{"ALAN TURING", 700, 10, 4, "12-22-2026"}});
  b.dir.Write("inb/00010001.pkt", "netmail for the tosser");
  // The name holds an escape sequence that clears a terminal's screen and the content one that
  // sets its title. The report must pass on neither: the name is shown with ? for the escape byte,
  // and no escape byte may appear anywhere in the output.
  b.dir.Write("inb/e\x1b[2Jvil.qlp", "\x1b]0;owned\x07");
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;

  // The packet that was taken is deleted, the refused ones are renamed with .bad, and the .pkt
  // file keeps its name. The expected order is the listing's sorted one.
  EXPECT_EQ(b.Inbound(), (std::vector<std::string>{
                             "00010001.pkt", "aaa.qlp.bad", "bbb.qlp.bad",
                             "ccc.QLP.bad", "e\x1b[2Jvil.qlp.bad"}));
  // The sender's file names reach the sysop's terminal harmless.
  EXPECT_NE(b.out.find("e?[2Jvil.qlp refused"), std::string::npos) << b.out;
  EXPECT_EQ(b.out.find('\x1b'), std::string::npos);
  EXPECT_NE(b.out.find("bbb.qlp refused: it is not signed with board "
                       "LIGHT's key (set aside as .bad)"),
            std::string::npos)
      << b.out;
  EXPECT_NE(b.out.find("ddd.qlp.1 taken: board LIGHT, 1 player\n"),
            std::string::npos);
  // The log's date is the fake clock's `today`, not the `now` given to Run: kNow falls on
  // 01-15-2027. The two are set independently in these tests.
  EXPECT_NE(b.dir.Read("QUENTAR.LGL").find("12-25-2026 12:00:00 import: "),
            std::string::npos);
  const std::string plain = b.dir.Read("LEAGUE.ASC");
  // The name column is 23 characters wide: 11 letters and 12 spaces for ALAN TURING, 12 and 11 for
  // ADA LOVELACE.
  EXPECT_NE(plain.find("ALAN TURING            LIGHT"), std::string::npos);
  EXPECT_NE(plain.find("ADA LOVELACE           HARBOUR"), std::string::npos);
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
  LeagueBoard b(kHarbour);
  Receive(b, "new.qlp", "LIGHT", kNow - 10, {{"NEW", 5, 1, 0, "12-24-2026"}});
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  const std::string standings = b.dir.Read("QUENTAR.LGS");
  // The two stamps are one older than the stored kNow - 10 and one equal to it, since a packet has
  // to be strictly newer to count. Such a packet is genuine, so it is deleted rather than set
  // aside as .bad, and the standings file stays the same byte for byte.
  for (int64_t stamp : {kNow - 20, kNow - 10}) {
    Receive(b, "old.qlp", "LIGHT", stamp, {{"OLD", 5, 1, 0, "12-23-2026"}});
    ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
    EXPECT_TRUE(b.Inbound().empty());
    EXPECT_EQ(b.dir.Read("QUENTAR.LGS"), standings) << stamp;
    EXPECT_NE(b.out.find("as new or newer"), std::string::npos);
  }
  Receive(b, "newer.qlp", "LIGHT", kNow, {{"NEWER", 5, 1, 0, "12-24-2026"}});
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  const std::string plain = b.dir.Read("LEAGUE.ASC");
  EXPECT_NE(plain.find("NEWER"), std::string::npos);
  // The space after NEW is needed: without it the search would also hit NEWER, which belongs in
  // the bulletin now.
  EXPECT_EQ(plain.find("NEW "), std::string::npos);
}

// The key command makes the board's key once, for its user alone, and
// prints the member line the other boards list; the export signs with it
// and refuses without it, or when this board's own member line is another
// key's.
TEST(LeagueKey, MadeOnceAndTheExportSignsWithIt) {
  LeagueBoard a(kHarbour);
  ASSERT_TRUE(a.files.RemoveFile(kLeagueKeyFile).ok());
  EXPECT_EQ(a.Run("--league-export"), 1);
  EXPECT_NE(a.err.find("no league key"), std::string::npos) << a.err;
  EXPECT_FALSE(a.dir.Has("outb/00010002.flo"));
  EXPECT_EQ(a.Run("--league-import"), 0) << a.err;  // needs no key

  const char* argv[] = {"quentar", "--league-key"};
  CommandOutput made;
  ASSERT_EQ(RunLeagueCommand(2, argv, a.io, kNow, made), 0) << made.err;
  struct stat st;
  ASSERT_EQ(stat(a.dir.File(kLeagueKeyFile).c_str(), &st), 0);
  // The file holds the seed the board signs with, so no group or other permission bit may be set,
  // whatever the umask of the process.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string printed = made.out;
  const size_t at = printed.find("member = HARBOUR ");
  ASSERT_NE(at, std::string::npos) << printed;
  std::string key;
  // "member = HARBOUR " is 17 characters long and the public key follows as 64 hex digits, 81 in
  // all. The second request is checked against those same 81 characters, so a newly made key would
  // show.
  ASSERT_TRUE(BytesOfHex(printed.substr(at + 17, 64), kPublicKeyBytes, key));
  // Asked again: the same key, not a new one.
  CommandOutput again;
  ASSERT_EQ(RunLeagueCommand(2, argv, a.io, kNow, again), 0) << again.err;
  EXPECT_NE(again.out.find(printed.substr(at, 81)), std::string::npos);

  // This board's member line still names the old key: refused.
  EXPECT_EQ(a.Run("--league-export"), 1);
  EXPECT_NE(a.err.find("with a public key that is not QUENTAR.KEY's"),
            std::string::npos)
      << a.err;
  std::string settings = a.dir.Read("QUENTAR.LGC");
  // The new key's digits replace the old ones in this board's member line, the step a sysop takes
  // after making a key. Both are 64 digits long, so the rest of the line stays as it was.
  settings.replace(settings.find(HexOf(kMembers[0].publicKey)), 64, HexOf(key));
  a.dir.Write("QUENTAR.LGC", settings);
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  BoardStanding sent;
  std::string why;
  EXPECT_TRUE(DecodePacket(a.dir.Read("outb/HARBOUR-1800000000-00010002.qlp"),
                           kLeague, {{"HARBOUR", key}}, kNow, sent, why))
      << why;
  // The same packet checked against the old member list fails: a board that changes its key is
  // refused by the others until they list the new one.
  EXPECT_FALSE(DecodePacket(a.dir.Read("outb/HARBOUR-1800000000-00010002.qlp"),
                            kLeague, kMembers, kNow, sent, why));
}

// Under busy nodes every goodbye may start a run: none of them waits for
// another, and one run in the interval does the work of all.
TEST(LeagueAfterVisit, NeverWaitsAndSkipsWithinTheInterval) {
  LeagueBoard a(kHarbour);
  a.Settings("after_visit = both\nafter_visit_interval = 5\n");
  const AfterVisit both{true, true};
  // The lock is taken through the second file system object, which stands for another process. It
  // must be let go before the sysop's run further down, because that run does wait for the lock
  // and would end with 1.
  ASSERT_TRUE(
      a.other.OpenRecords("QUENTAR.LGK", LockMode::kExclusive, a.held).ok());
  for (int visit = 0; visit < 3; ++visit) {
    // The result is 0 even when the run is skipped, so a caller's goodbye does not count a busy
    // league as an error.
    EXPECT_EQ(RunLeagueAfterVisit(a.io, "quentar.cfg", both, kNow), 0);
  }
  EXPECT_EQ(a.clock.slept, 0.0);  // not a moment's wait
  EXPECT_FALSE(a.dir.Has("outb/00010002.flo"));
  const std::string log = a.dir.Read("QUENTAR.LGL");
  EXPECT_NE(log.find("after a visit: skipped: another league run is going"),
            std::string::npos)
      << log;
  // First and last occurrence being the same means the word stands there once. Three visits were
  // skipped, so the other two added nothing to the log; the check before this one rules out that
  // both searches found nothing.
  EXPECT_EQ(log.find("skipped"), log.rfind("skipped")) << "logged once";
  a.held.reset();

  // The sysop's own run goes; after it, visits within five minutes skip.
  ASSERT_EQ(a.Run("--league-export", kNow), 0) << a.err;
  // The interval of 5 is in minutes, 300 seconds: at 299 the visit is skipped, at exactly 300 it
  // runs. The sysop's own export counts as the last run, not only those started by visits.
  EXPECT_EQ(RunLeagueAfterVisit(a.io, "quentar.cfg", both, kNow + 299), 0);
  EXPECT_FALSE(a.dir.Has("outb/HARBOUR-1800000299-00010002.qlp"));
  EXPECT_NE(a.dir.Read("QUENTAR.LGL")
                .find("skipped: a league run was 299 seconds ago"),
            std::string::npos);
  EXPECT_EQ(RunLeagueAfterVisit(a.io, "quentar.cfg", both, kNow + 300), 0);
  EXPECT_TRUE(a.dir.Has("outb/HARBOUR-1800000300-00010002.qlp"));
  // An interval of 0: every visit runs.
  a.Settings("after_visit = export\nafter_visit_interval = 0\n");
  EXPECT_EQ(RunLeagueAfterVisit(a.io, "quentar.cfg", {false, true}, kNow + 301),
            0);
  EXPECT_TRUE(a.dir.Has("outb/HARBOUR-1800000301-00010002.qlp"));
}

// Refused packets from strangers never pile up: the oldest .bad files go.
TEST(LeagueImport, KeepsAtMostTwentyPacketsSetAside) {
  LeagueBoard b(kHarbour);
  for (int i = 0; i < 25; ++i) {
    char name[32];
    // Two digits with a leading zero make the order of the names the order of writing. Of 25 files
    // 20 stay, so junk00 to junk04 go and junk05 is the first one left.
    std::snprintf(name, sizeof name, "inb/junk%02d.qlp", i);
    b.dir.Write(name, "not a packet\n");
  }
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  std::vector<std::string> left = b.Inbound();
  EXPECT_EQ(left.size(), 20u);
  EXPECT_EQ(left.front(), "junk05.qlp.bad");  // the oldest went
  EXPECT_NE(b.out.find("5 of the oldest packets set aside as .bad removed "
                       "(at most 20 are kept)"),
            std::string::npos)
      << b.out;
}

// --check's league lines on a set-up as the README gives it, and on each
// fault a sysop may meet.
TEST(LeagueCheck, LooksAtEveryLineTheKeyTheDirectoriesAndTheMailer) {
  // Returns the report and sets `problems` to the number of faults. Both counters start from 0 on
  // each call because CheckLeague is given them by reference.
  auto check = [](LeagueBoard& b, int& problems) {
    std::string out;
    int items = 0;
    problems = 0;
    CheckLeague(b.files, b.probes, out, items, problems);
    return out;
  };
  // The fixture's directories and key file have ordinary modes, so a right set-up must be made
  // first. In 02770 the leading 2 is the set-group-ID bit: new files take the directory's group,
  // so the door and the mailer can handle each other's files.
  auto setUp = [](LeagueBoard& b) {
    chmod(b.dir.File("inb").c_str(), 02770);
    chmod(b.dir.File("outb").c_str(), 02770);
    chmod(b.dir.File(kLeagueKeyFile).c_str(), 0600);
    b.dir.Write("binkd.conf", "inbound " + b.dir.File("inb") +
                                  "\ninbound-nonsecure " + b.dir.File("tinb") +
                                  "\n");
    b.Settings("mailer_config = " + b.dir.File("binkd.conf") + "\n");
  };
  {
    LeagueBoard b(kHarbour);
    setUp(b);
    int problems = -1;
    const std::string out = check(b, problems);
    EXPECT_EQ(problems, 0) << out;
    EXPECT_NE(out.find("ok     every line is right: league Harbour League, "
                       "board HARBOUR, 2 members, 2 nodes"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ok     QUENTAR.KEY: this board's key"),
              std::string::npos);
    EXPECT_NE(out.find("(mode 2770)"), std::string::npos) << out;
    EXPECT_NE(out.find("only password-protected sessions"), std::string::npos);
  }
  // Each case starts from the right set-up and breaks one thing; `wrong` is a piece of the line
  // the report must then show. The faulty line is number 12 because the plan's settings fill 11
  // lines, the first zone among them.
  const struct {
    const char* name;
    std::function<void(LeagueBoard&)> change;
    const char* wrong;
  } cases[] = {
      {"a faulty line", [](LeagueBoard& b) { b.Settings("zone = 0\n"); },
       "WRONG  QUENTAR.LGC, line 12: zone"},
      {"no key",
       [](LeagueBoard& b) {
         ASSERT_TRUE(b.files.RemoveFile(kLeagueKeyFile).ok());
       },
       "Fix: run quentar --league-key"},
      {"a key others may read",
       [](LeagueBoard& b) { chmod(b.dir.File(kLeagueKeyFile).c_str(), 0644); },
       "may be read by others than its owner (mode 0644). Fix: chmod 600"},
      {"another key in this board's member line",
       [](LeagueBoard& b) {
         b.dir.Write(kLeagueKeyFile,
                     KeyFileText(std::string(kSeedBytes, '\x09')));
       },
       "lists this board HARBOUR with another key"},
      {"an outbound its group may not write",
       [](LeagueBoard& b) { chmod(b.dir.File("outb").c_str(), 02750); },
       "may not read, write and enter it (mode 2750). Fix: chmod g+rwxs"},
      {"a missing inbound",
       [](LeagueBoard& b) { rmdir(b.dir.File("inb").c_str()); },
       "is not a directory"},
      {"non-secure files in the league's inbound",
       [](LeagueBoard& b) {
         // With no inbound-nonsecure line, binkd puts files from sessions without a password into
         // the ordinary inbound, here the league's own.
         b.dir.Write("binkd.conf", "inbound " + b.dir.File("inb") + "\n");
       },
       "files from sessions without a password land in the league's inbound"},
  };
  for (const auto& c : cases) {
    LeagueBoard b(kHarbour);
    setUp(b);
    c.change(b);
    int problems = 0;
    const std::string out = check(b, problems);
    EXPECT_GE(problems, 1) << c.name;
    EXPECT_NE(out.find(c.wrong), std::string::npos) << c.name << ":\n" << out;
  }
  LeagueBoard none(kHarbour);
  ASSERT_TRUE(none.files.RemoveFile("QUENTAR.LGC").ok());
  int problems = 0;
  // A board without QUENTAR.LGC is in no league, which is no fault, so the check adds nothing to
  // the report.
  EXPECT_EQ(check(none, problems), "");
}

// Stamps far ahead of the clock, left from before stamps were held to it
// or from a clock set wrong, block nothing once the clock is right.
TEST(LeagueCommands, AStampFarAheadBlocksNothingOnceTheClockIsRight) {
  LeagueBoard a(kHarbour);
  Standings ahead;
  // 86000 seconds is 23 hours, 53 minutes and 20 seconds ahead. Last stamp plus one would give
  // 1800086001; the export is expected to start again from the clock with 1800000000 and to say
  // so.
  ahead.sent = kNow + 86000;
  BoardStanding light;
  light.id = "LIGHT";
  light.name = "Lighthouse";
  light.stamp = kNow + 86000;
  light.players = {{"FORGED", 99999, 1, 1, "12-24-2026"}};
  ahead.boards.push_back(light);
  a.dir.Write("QUENTAR.LGS", EncodeStandings(ahead));
  // Its stamp, kNow - 5, is older than the stored one. It is taken all the same, because a stored
  // stamp that far ahead of the clock does not count as newer.
  Receive(a, "p.qlp", "LIGHT", kNow - 5, {{"REAL", 5, 1, 0, "12-24-2026"}});
  ASSERT_EQ(a.Run("--league-import"), 0) << a.err;
  EXPECT_NE(a.out.find("p.qlp taken"), std::string::npos) << a.out;
  EXPECT_EQ(a.dir.Read("LEAGUE.ASC").find("FORGED"), std::string::npos);
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  EXPECT_TRUE(a.dir.Has("outb/HARBOUR-1800000000-00010002.qlp")) << a.out;
  EXPECT_NE(a.out.find("is ahead of this board's clock: stamped 1800000000"),
            std::string::npos)
      << a.out;
}

TEST(LeagueCommands, RefuseBeforeTouchingAnything) {
  struct Case {
    const char* name;
    std::function<void(LeagueBoard&)> setUp;
    const char* message;
  };
  const Case cases[] = {
      {"no settings",
       [](LeagueBoard& b) {
         EXPECT_TRUE(b.files.RemoveFile("QUENTAR.LGC").ok());
       },
       "No league is set up"},
      {"a faulty setting", [](LeagueBoard& b) { b.Settings("zone = 3\n"); },
       "line 12: zone"},
      {"a bulletin over the user file",
       [](LeagueBoard& b) {
         // Reads the settings twice: one copy is searched, the other is edited and written back.
         // The bulletin's name is given in lower case, so the refusal also shows that names are
         // compared with the door's files without regard to case.
         b.dir.Write("QUENTAR.LGC",
                     b.dir.Read("QUENTAR.LGC")
                         .replace(b.dir.Read("QUENTAR.LGC").find("LEAGUE.ANS"),
                                  10, "quentar.usr"));
       },
       "is the door's file QUENTAR.USR"},
      {"damaged standings",
       [](LeagueBoard& b) { b.dir.Write("QUENTAR.LGS", "QUENTAR-LEAGUE-ST"); },
       "QUENTAR.LGS is not valid"},
      {"a node holds the user file",
       [](LeagueBoard& b) {
         EXPECT_TRUE(
             b.other.OpenRecords(kUserFileName, LockMode::kExclusive, b.held)
                 .ok());
       },
       "QUENTAR.USR could not be read: locking"},
      {"another run holds the lock",
       [](LeagueBoard& b) {
         EXPECT_TRUE(
             b.other.OpenRecords("QUENTAR.LGK", LockMode::kExclusive, b.held)
                 .ok());
       },
       "Another league import or export holds QUENTAR.LGK"},
  };
  for (const Case& c : cases) {
    LeagueBoard b(kHarbour);
    // The packet is valid and would be taken, so finding it still under its own name afterwards
    // shows that the import stopped before it reached the inbound.
    Receive(b, "p.qlp", "LIGHT", kNow, {{"X", 1, 1, 0, "12-24-2026"}});
    c.setUp(b);
    // Taken after setUp, so damaged standings are compared with their damaged bytes: the commands
    // must not repair or replace them. An absent file counts as empty text, which also catches a
    // run that creates one.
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
