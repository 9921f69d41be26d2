// The league over a file echo: the TIC reader and writer on hostile bytes,
// the echo's settings, and the export and import on a real door directory
// with the mailer's inbound and outbound (TIC files damaged, of another
// area, with a wrong CRC or password, from a stranger, without their file,
// before their file; the same packet by two routes).
#include "league/echo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "league/board_table.h"
#include "league/check.h"
#include "league/commands.h"
#include "league/echo_settings.h"
#include "league/packet.h"
#include "league/signing.h"
#include "league/tic.h"
#include "league/utc_time.h"
#include "platform/posix/files/files.h"
#include "platform/posix/probes.h"
#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"
#include "tests/league_board.h"

namespace quentar::test {
namespace {

// Each board's key pair from a seed of its own.
std::string SeedOf(const std::string& board) {
  // Repeats the board's name until the seed is full, LIGHTLIGHT and so on, so any test can work
  // out a board's key from its id alone. The name must not be empty, since its size is the
  // divisor.
  std::string seed(kSeedBytes, '\0');
  for (size_t i = 0; i < seed.size(); ++i) {
    seed[i] = board[i % board.size()];
  }
  return seed;
}
std::string MemberLine(const std::string& board) {
  return "member = " + board + " " + HexOf(PublicKeyOf(SeedOf(board))) + "\n";
}
const std::vector<LeagueMember> kMembers = {
    {"HARBOUR", PublicKeyOf(SeedOf("HARBOUR"))},
    {"LIGHT", PublicKeyOf(SeedOf("LIGHT"))}};

// 0xCBF43926 is the published check value of CRC-32 for the digits 1 to 9; a wrong polynomial, bit
// order or final inversion would give another. For no bytes at all the starting value and the
// final inversion cancel out to 0.
TEST(TicCrc, IsTheCrc32OfFts5006) {
  EXPECT_EQ(TicCrc("123456789"), 0xCBF43926u);
  EXPECT_EQ(TicCrc(""), 0u);
}

TEST(Tic, ReadsBackWhatItWroteAndWhatOtherProcessorsWrite) {
  Tic tic;
  tic.area = "QLEAGUE";
  tic.origin = tic.from = "1:1/10";
  tic.to = "1:1/100";
  tic.file = tic.replaces = "HARBOUR.QLP";
  tic.size = 1234;
  tic.hasCrc = true;
  // The leading zero matters: the Crc line must have eight digits, in upper case. The reader is
  // more lenient and takes "crc ff" further down as 0xff.
  tic.crc = 0x0badcafe;
  tic.desc = "QUENTAR league standing";
  tic.created = "by QUENTAR";
  tic.path = {{"1:1/10", kNow, "Fri Jan 15 08:00:00 2027 UTC"}};
  tic.seenby = {"1:1/10", "1:1/100"};
  tic.pw = "SECRET";
  const std::string bytes = EncodeTic(tic);
  EXPECT_NE(bytes.find("Crc 0BADCAFE\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Path 1:1/10 1800000000 Fri Jan 15"), std::string::npos);
  Tic back;
  std::string why;
  ASSERT_TRUE(DecodeTic(bytes, back, why)) << why;
  // Writing the decoded TIC again and comparing the bytes covers every field that was written,
  // without a check for each.
  EXPECT_EQ(EncodeTic(back), bytes);

  // Keywords in any case, LF ends, a domain, several seen-bys on a line,
  // keywords it does not use, a DOS end of file.
  ASSERT_TRUE(
      DecodeTic("area qleague\nfile a.qlp\nSIZE 3\ncrc ff\n"
                "from 2:5020/100.0@fidonet\nLDesc more\n"
                "SeenBy 2:5020/1 2:5020/2@fidonet\nMagic X\n\x1a",
                back, why))
      << why;
  // The domain and the point .0 are dropped, so 2:5020/100.0@fidonet can be compared as text with
  // an address written the short way.
  EXPECT_EQ(back.from, "2:5020/100");
  EXPECT_EQ(back.crc, 0xffu);
  EXPECT_EQ(back.seenby, (std::vector<std::string>{"2:5020/1", "2:5020/2"}));
}

TEST(Tic, RefusesWhatIsDamagedOrNamesAPath) {
  const std::string whole =
      "Area QLEAGUE\r\nFile A.QLP\r\nSize 3\r\n"
      "Crc 1A2B3C4D\r\nFrom 1:1/100\r\n";
  struct Case {
    std::string bytes;
    const char* why;
  };
  // Each entry is the one faulty line of an otherwise good TIC. The line with a NUL gives its
  // length, 10, because a string made from the bare literal would end at the NUL. The last entry
  // has no space and so no keyword; it simply makes the TIC larger than the limit.
  const Case cases[] = {
      {"File ../QUENTAR.USR\r\n", "File is not in its form"},
      {"File /etc/passwd\r\n", "File is not in its form"},
      {"File ..\\..\\X.QLP\r\n", "File is not in its form"},
      {"File .hidden\r\n", "File is not in its form"},
      {"File A B.QLP\r\n", "File is not in its form"},
      {"Replaces ../*.QLP\r\n", "Replaces is not in its form"},
      {"Size 3x\r\n", "Size is not in its form"},
      {"Crc 123456789\r\n", "Crc is not in its form"},
      {"From nowhere\r\n", "From is not in its form"},
      {"Path 1:1/100\r\n", "Path must be an address and a Unix time"},
      {"Seenby 1:1/100 me\r\n", "Seenby must list addresses"},
      {"Area TWICE\r\n", "Area is given twice"},
      {"Desc a\x1b[2J\r\n", "a control byte"},
      {std::string("Desc a\0b\r\n", 10), "a control byte"},
      {"Desc " + std::string(600, 'x') + "\r\n", "longer than 512 bytes"},
      {std::string(kMostTicBytes, '\n'), "larger than 65536 bytes"},
  };
  // Each case's line in place of the whole TIC's line of its keyword.
  auto without = [&](const std::string& keyword) {
    // Cuts the keyword's line out together with its line feed. A keyword that `whole` lacks, such
    // as Desc or Path, leaves the text unchanged, so the faulty line is then just added.
    std::string bytes = whole;
    const size_t at = bytes.find(keyword + " ");
    if (at != std::string::npos) {
      bytes.erase(at, bytes.find('\n', at) - at + 1);
    }
    return bytes;
  };
  for (const Case& c : cases) {
    Tic tic;
    std::string why;
    const std::string keyword = c.bytes.substr(0, c.bytes.find(' '));
    // The good line of the same keyword is taken out first, or the reader would complain of a
    // second one instead of the bad value. Area alone keeps its line, as being given twice is the
    // fault wanted there.
    const std::string bytes =
        (keyword == "Area" ? whole : without(keyword)) + c.bytes;
    EXPECT_FALSE(DecodeTic(bytes, tic, why)) << c.bytes;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.bytes << ": " << why;
  }
  for (const char* missing : {"Area", "File", "Size", "Crc", "From"}) {
    Tic tic;
    std::string why;
    EXPECT_FALSE(DecodeTic(without(missing), tic, why)) << missing;
    EXPECT_EQ(why, std::string(missing) + " is missing");
  }
}

TEST(EchoPacketName, IsEightThreeUpperCaseAndTheSameForABoard) {
  EXPECT_EQ(EchoPacketName("HARBOUR"), "HARBOUR.QLP");
  EXPECT_EQ(EchoPacketName("Q-1_B"), "Q-1_B.QLP");
  const std::string name = EchoPacketName("Lighthouse");
  EXPECT_EQ(name, EchoPacketName("Lighthouse"));
  // Ids that differ only in case are different boards, yet all file names are upper case. A name
  // made by upper-casing alone would let one board's packet replace another's on the way.
  EXPECT_NE(name, EchoPacketName("LIGHTHOUSE"));
  EXPECT_NE(name, EchoPacketName("lighthouse"));
  ASSERT_EQ(name.size(), 12u);
  // The first character that is neither digit nor capital is the dot at index 8: eight characters,
  // the dot and three more make the 12 checked above.
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 8u);
}

std::vector<std::string> SettingsWith(const std::vector<std::string>& extra) {
  std::string light = MemberLine("LIGHT");
  // Here each element is one line, so the line feed MemberLine adds is taken off. The base has
  // eight lines, which makes the first extra line number 9 in the messages the cases expect.
  light.pop_back();
  std::vector<std::string> lines = {
      "league = Harbour League", "board = HARBOUR",       light,
      "inbound = /srv/inb",      "outbound = /srv/outb",  "zone = 1",
      "ansi_bulletin = L.ANS",   "plain_bulletin = L.ASC"};
  lines.insert(lines.end(), extra.begin(), extra.end());
  return lines;
}

TEST(EchoSettings, ReadTheEchosKeysAndNameTheFaults) {
  LeagueSettings s;
  std::string why;
  ASSERT_TRUE(ParseLeagueSettings(
      SettingsWith({"address = 1:1/10", "uplink = 1:1/100 SECRET",
                    "uplink = 2:2/200", "file_echo = QLEAGUE",
                    "import_dir = /srv/files/ql", "players = 25"}),
      s, why))
      << why;
  ASSERT_EQ(s.echo.uplinks.size(), 2u);
  EXPECT_EQ(FtnAddressText(s.echo.uplinks[0].address), "1:1/100");
  EXPECT_EQ(s.echo.uplinks[0].password, "SECRET");
  EXPECT_EQ(s.echo.uplinks[1].password, "");
  EXPECT_EQ(s.echo.fileEcho, "QLEAGUE");
  EXPECT_EQ(s.echo.importDir, "/srv/files/ql");
  EXPECT_EQ(s.echo.playersPerPacket, 25u);
  ASSERT_TRUE(ParseLeagueSettings(SettingsWith({"node = 1:1/2"}), s, why));
  // `s` still held 25 from the parse before, so getting 10 shows both the default and that a parse
  // starts afresh instead of keeping old values.
  EXPECT_EQ(s.echo.playersPerPacket, 10u);

  struct Case {
    std::vector<std::string> extra;
    const char* why;
  };
  // Some faults lie in one line and are reported with its number, such as a players value outside
  // 10 to 100; others, such as an uplink without address or file_echo, show only once the whole
  // file is read. The empty entry shows that the base lines alone are not enough.
  const Case cases[] = {
      {{}, "no node or uplink is given"},
      {{"uplink = 1:1/100", "file_echo = Q"}, "uplink needs address"},
      {{"uplink = 1:1/100", "address = 1:1/10"}, "uplink needs file_echo"},
      {{"uplink = 1:1/100 two words"}, "line 9: uplink must be"},
      {{"uplink = hub"}, "line 9: uplink must be"},
      {{"uplink = 1:1/1", "uplink = 1:1/1 X"},
       "line 10: uplink 1:1/1 is given "
       "twice"},
      {{"node = 1:1/2", "players = 9"},
       "line 10: players must be a number "
       "from 10 to 100"},
      {{"node = 1:1/2", "players = 101"}, "players must be"},
      {{"node = 1:1/2", "players = 10", "players = 20"}, "players is given"},
      {{"node = 1:1/2", "import_dir = files"},
       "import_dir must be an absolute path"},
      {{"node = 1:1/2", "file_echo = TWO WORDS"}, "file_echo must be"},
      {{"node = 1:1/2", "address = 1:1"}, "address must be"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseLeagueSettings(SettingsWith(c.extra), s, why)) << c.why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// A board of the league on an echo: its hub 1:1/100 with password SECRET,
// and twelve players.
LeagueBoardPlan EchoHarbour() {
  LeagueBoardPlan plan;
  plan.memberLines =
      MemberLine("HARBOUR") + MemberLine("LIGHT") + MemberLine("DUNE");
  // No node line is given, so the export uses the echo alone. The uplink 1:1/100 has the outbound
  // name 00010064, as 100 is 64 in hex.
  plan.mailerLines =
      "address = 1:1/10\nuplink = 1:1/100 SECRET\nfile_echo = QLEAGUE\n";
  plan.seed = SeedOf("HARBOUR");
  // The scores run from 0 to 1100 in slot order, so the best player is the last one written.
  // Twelve players are two more than a packet takes by default, which lets the export test see who
  // is left out.
  for (int i = 0; i < 12; ++i) {
    plan.players.push_back(
        Player("PLAYER " + std::to_string(i), "12-21-2026", 100 * i, 9));
  }
  plan.dirs = {"inb", "outb", "area"};
  return plan;
}

std::string PacketOf(const std::string& id, int64_t stamp,
                     const std::string& player) {
  BoardStanding b;
  b.id = id;
  b.name = id + " BBS";
  b.stamp = stamp;
  b.players = {{player, 700, 10, 4, "12-22-2026"}};
  return EncodePacket(kLeague, b, SeedOf(id));
}

// The TIC a hub sends with a packet.
Tic HubTic(const std::string& file, const std::string& packet) {
  Tic tic;
  // The area, and the password below, are in lower case while the board's settings have them in
  // upper case; the import must accept both.
  tic.area = "qleague";
  tic.origin = "1:1/20";
  tic.from = "1:1/100";
  tic.to = "1:1/10";
  tic.file = tic.replaces = file;
  // Size and CRC are those of the packet as it is at this call. A test that changes the packet
  // afterwards gets a TIC that no longer fits it.
  tic.size = static_cast<int64_t>(packet.size());
  tic.hasCrc = true;
  tic.crc = TicCrc(packet);
  tic.path = {{"1:1/20", kNow - 60, ""}, {"1:1/100", kNow - 30, ""}};
  tic.seenby = {"1:1/20", "1:1/10"};  // the hub itself need not be there
  tic.pw = "secret";
  return tic;
}

TEST(EchoExport, QueuesThePacketAndItsTicForTheUplinkOnce) {
  LeagueBoard a(EchoHarbour());
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  const std::string packet = a.dir.Read("outb/HARBOUR.QLP");
  BoardStanding sent;
  std::string why;
  ASSERT_TRUE(DecodePacket(packet, kLeague, kMembers, kNow, sent, why)) << why;
  EXPECT_EQ(sent.players.size(), 10u);  // the best ten of twelve
  EXPECT_EQ(sent.players[0].name, "PLAYER 11");

  std::vector<std::string> names;
  ASSERT_TRUE(a.files.ListFiles(a.dir.File("outb"), names).ok());
  ASSERT_EQ(names.size(), 3u);  // the flow file, the packet, the TIC
  // The listing is sorted: 00010064.flo, HARBOUR.QLP, then the TIC. The TIC's name is not fixed by
  // the test, only its form of eight characters and .TIC.
  const std::string ticName = names[2];
  EXPECT_EQ(ticName.size(), 12u);
  EXPECT_EQ(ticName.substr(8), ".TIC");
  // The packet's line has no ^, so the mailer leaves the file in the outbound after sending, where
  // the next export replaces it under the same name. The TIC has the ^ and is deleted once sent.
  const std::string flow = a.dir.File("outb/HARBOUR.QLP") + "\n^" +
                           a.dir.File("outb/" + ticName) + "\n";
  EXPECT_EQ(a.dir.Read("outb/00010064.flo"), flow);
  EXPECT_FALSE(a.dir.Has("outb/00010064.bsy"));

  Tic tic;
  ASSERT_TRUE(DecodeTic(a.dir.Read("outb/" + ticName), tic, why)) << why;
  EXPECT_EQ(tic.area, "QLEAGUE");
  EXPECT_EQ(tic.origin, "1:1/10");
  EXPECT_EQ(tic.from, "1:1/10");
  EXPECT_EQ(tic.to, "1:1/100");
  EXPECT_EQ(tic.file, "HARBOUR.QLP");
  EXPECT_EQ(tic.replaces, "HARBOUR.QLP");
  EXPECT_EQ(tic.size, static_cast<int64_t>(packet.size()));
  EXPECT_EQ(tic.crc, TicCrc(packet));
  ASSERT_EQ(tic.path.size(), 1u);
  EXPECT_EQ(tic.path[0].address, "1:1/10");
  EXPECT_EQ(tic.path[0].time, kNow);
  EXPECT_EQ(tic.seenby, (std::vector<std::string>{"1:1/10", "1:1/100"}));
  EXPECT_EQ(tic.pw, "SECRET");

  // Not sent yet: the files are new, the flow file lists them once.
  ASSERT_EQ(a.Run("--league-export", kNow + 60), 0) << a.err;
  // The later stamp changes the packet's bytes, while the unchanged flow file shows that the TIC
  // kept its name too. A new TIC name each time would leave the old TIC queued with a CRC that no
  // longer fits.
  EXPECT_NE(a.dir.Read("outb/HARBOUR.QLP"), packet);
  EXPECT_EQ(a.dir.Read("outb/00010064.flo"), flow);
  // Sent (binkd marks the lines): listed again.
  a.dir.Write("outb/00010064.flo", "~" + a.dir.File("outb/HARBOUR.QLP") + "\n");
  ASSERT_EQ(a.Run("--league-export", kNow + 120), 0) << a.err;
  EXPECT_EQ(a.dir.Read("outb/00010064.flo"),
            "~" + a.dir.File("outb/HARBOUR.QLP") + "\n" + flow);
}

TEST(EchoExport, NeverWritesThroughALinkPlantedInTheOutbound) {
  LeagueBoard a(EchoHarbour());
  a.dir.Write("target", "not the league's");
  ASSERT_EQ(symlink(a.dir.File("target").c_str(),
                    a.dir.File("outb/HARBOUR.QLP").c_str()),
            0);
  // Unlike a node's stamped copy, HARBOUR.QLP is meant to be replaced at each export, so something
  // already under that name is no error: a new file takes the link's place and the run ends with
  // 0.
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  EXPECT_EQ(a.dir.Read("target"), "not the league's");
  struct stat st {};
  // lstat looks at the name itself. stat would follow a link and report the regular file behind
  // it, and the check would pass even with the link still there.
  ASSERT_EQ(lstat(a.dir.File("outb/HARBOUR.QLP").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));  // the link went, a packet is there

  // A flow file that is a link gets nothing: the export says so.
  ASSERT_EQ(unlink(a.dir.File("outb/00010064.flo").c_str()), 0);
  ASSERT_EQ(symlink(a.dir.File("target").c_str(),
                    a.dir.File("outb/00010064.flo").c_str()),
            0);
  EXPECT_EQ(a.Run("--league-export", kNow + 60), 2);
  EXPECT_EQ(a.dir.Read("target"), "not the league's");
  EXPECT_NE(a.out.find("uplink 1:1/100 skipped"), std::string::npos) << a.out;
}

TEST(EchoExport, WaitsForTheMailerAndThenSkipsTheEcho) {
  LeagueBoard a(EchoHarbour());
  a.dir.Write("outb/00010064.bsy", "binkd\n");
  ASSERT_EQ(a.Run("--league-export"), 0) << a.err;
  EXPECT_GT(a.clock.slept, 9.9);
  EXPECT_EQ(a.dir.Read("outb/00010064.bsy"), "binkd\n");
  // The flag is waited for before the packet is written: replacing the file while the mailer is
  // sending it could give the uplink half of each. With the flag still there, nothing of the echo
  // is touched.
  EXPECT_FALSE(a.dir.Has("outb/HARBOUR.QLP"));
  EXPECT_FALSE(a.dir.Has("outb/00010064.flo"));
  EXPECT_NE(a.out.find("the file echo skipped: the mailer holds"),
            std::string::npos)
      << a.out;
}

// Each case alters one thing in a pair that would otherwise be taken. A refusal sets aside the TIC
// and its file together, so neither is left to be paired with something else later, and the run
// still ends with 0.
TEST(EchoImport, TakesAPacketWithItsTicAndRefusesTheOthersWithTheirs) {
  struct Case {
    const char* name;
    std::function<void(Tic&, std::string& packet)> change;
    const char* said;  // in the report; empty: taken
  };
  const Case cases[] = {
      {"good", [](Tic&, std::string&) {}, ""},
      {"another area", [](Tic& t, std::string&) { t.area = "NODELIST"; },
       "its area is NODELIST, not the league's QLEAGUE"},
      {"a wrong CRC", [](Tic& t, std::string&) { t.crc ^= 1; },
       "its file's size or CRC is not the TIC's"},
      {"a packet changed on the way",
       [](Tic&, std::string& p) { p[p.size() / 2] ^= 1; },
       "its file's size or CRC is not the TIC's"},
      {"a wrong password", [](Tic& t, std::string&) { t.pw = "GUESS"; },
       "its password is not the one of uplink 1:1/100"},
      {"no password", [](Tic& t, std::string&) { t.pw.clear(); },
       "its password is not the one"},
      {"a stranger", [](Tic& t, std::string&) { t.from = "1:1/666"; },
       "it comes from 1:1/666, not an uplink of this board"},
      {"not a packet", [](Tic& t, std::string&) { t.file = "NODELIST.Z01"; },
       "its file is not a league packet"},
  };
  for (const Case& c : cases) {
    LeagueBoard b(EchoHarbour());
    std::string packet = PacketOf("LIGHT", kNow - 60, "ALAN TURING");
    Tic tic = HubTic("LIGHT.QLP", packet);
    // The change comes after the TIC has been worked out, so a byte flipped in the packet leaves
    // the size right and only the CRC wrong. The file is then written under tic.file, which a case
    // may have changed as well.
    c.change(tic, packet);
    b.dir.Write("inb/" + tic.file, packet);
    b.dir.Write("inb/HUB00001.TIC", EncodeTic(tic));
    ASSERT_EQ(b.Run("--league-import"), 0) << c.name << b.err;
    const std::string plain = b.dir.Read("LEAGUE.ASC");
    if (*c.said == 0) {
      EXPECT_TRUE(b.Inbound().empty()) << c.name;
      EXPECT_NE(plain.find("ALAN TURING"), std::string::npos) << c.name;
      EXPECT_NE(b.out.find("LIGHT.QLP (HUB00001.TIC) taken: board LIGHT"),
                std::string::npos)
          << b.out;
      continue;
    }
    EXPECT_EQ(plain.find("ALAN TURING"), std::string::npos) << c.name;
    EXPECT_EQ(b.Inbound(),
              (std::vector<std::string>{"HUB00001.TIC.bad", tic.file + ".bad"}))
        << c.name;
    EXPECT_NE(b.out.find(std::string("refused: ") + c.said), std::string::npos)
        << c.name << ": " << b.out;
  }
}

TEST(EchoImport, ADamagedTicGoesAsideAndAnotherEchosIsLeftAlone) {
  LeagueBoard b(EchoHarbour());
  b.dir.Write("inb/BROKEN.TIC", "Area QLEAGUE\r\nFile ../QUENTAR.USR\r\n");
  // Neither its area nor its file is the league's, so this TIC belongs to another program and
  // stays, with its file. In the test above one of the two was the league's, and that was enough
  // to have the pair refused and set aside.
  Tic nodelist = HubTic("NODELIST.Z01", "nodelist");
  nodelist.area = "NODELIST";
  b.dir.Write("inb/NODELIST.TIC", EncodeTic(nodelist));
  b.dir.Write("inb/NODELIST.Z01", "nodelist");
  const std::string users = b.dir.Read(kUserFileName);
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_EQ(b.Inbound(),
            (std::vector<std::string>{"BROKEN.TIC.bad", "NODELIST.TIC",
                                      "NODELIST.Z01"}));
  EXPECT_NE(b.out.find("BROKEN.TIC refused: a damaged TIC file: line 2: File "
                       "is not in its form"),
            std::string::npos)
      << b.out;
  EXPECT_EQ(b.dir.Read(kUserFileName), users);
}

TEST(EchoImport, ATicBeforeItsFileWaitsADayAndAPacketBeforeItsTicToo) {
  LeagueBoard b(EchoHarbour());
  const std::string packet = PacketOf("LIGHT", kNow - 60, "ALAN TURING");
  b.dir.Write("inb/HUB00001.TIC", EncodeTic(HubTic("LIGHT.QLP", packet)));
  // How long a file has waited is judged by its modification time against the run's `now`. The
  // file was really written at the time of the test run, so its time is set to ten seconds before
  // kNow.
  b.Came("HUB00001.TIC");
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_EQ(b.Inbound(), std::vector<std::string>{"HUB00001.TIC"});
  EXPECT_NE(b.out.find("left for the next run: its file has not arrived"),
            std::string::npos)
      << b.out;

  // The file comes (binkd named it as a second file of that name).
  b.dir.Write("inb/LIGHT.QLP.1", packet);
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_TRUE(b.Inbound().empty());
  EXPECT_NE(b.dir.Read("LEAGUE.ASC").find("ALAN TURING"), std::string::npos);

  // A packet before its TIC waits; a TIC whose file never comes, and a
  // packet no TIC names, go aside after a day.
  b.dir.Write("inb/DUNE.QLP", PacketOf("DUNE", kNow, "DUNE PLAYER"));
  b.Came("DUNE.QLP");
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_EQ(b.Inbound(), std::vector<std::string>{"DUNE.QLP"});
  // The TIC is well formed and has the right password; only GONE.QLP is missing, as it is never
  // written. So the wait is the one thing that can send it aside.
  b.dir.Write("inb/HUB00002.TIC", EncodeTic(HubTic("GONE.QLP", packet)));
  b.Came("HUB00002.TIC");
  // Both files came at kNow - 10, so their age in this run is the full wait and ten seconds more.
  // One run thus sees both halves of a pair time out: the TIC without its file and the packet
  // without its TIC.
  ASSERT_EQ(b.Run("--league-import", kNow + kTicWaitSeconds), 0) << b.err;
  EXPECT_EQ(b.Inbound(),
            (std::vector<std::string>{"DUNE.QLP.bad", "HUB00002.TIC.bad"}));
  EXPECT_NE(b.out.find("its file did not come within a day"),
            std::string::npos);
  EXPECT_NE(b.out.find("DUNE.QLP refused: no TIC file came with it"),
            std::string::npos);
}

TEST(EchoImport, TheSamePacketByTwoRoutesChangesNothing) {
  LeagueBoard b(EchoHarbour());
  b.Settings("import_dir = " + b.dir.File("area") + "\n");
  const std::string packet = PacketOf("LIGHT", kNow - 60, "ALAN TURING");
  b.dir.Write("area/LIGHT.QLP", packet);
  b.dir.Write("area/README.TXT", "the file area's own files");
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_NE(b.dir.Read("LEAGUE.ASC").find("ALAN TURING"), std::string::npos);
  const std::string standings = b.dir.Read("QUENTAR.LGS");
  EXPECT_EQ(b.dir.Read("area/LIGHT.QLP"), packet);  // the area's, kept

  // The same packet from two hubs (binkd named the second file), then
  // again from the area: nothing new.
  b.Settings("import_dir = " + b.dir.File("area") +
             "\nuplink = 1:1/200 OTHER\n");
  b.dir.Write("inb/LIGHT.QLP", packet);
  b.dir.Write("inb/LIGHT.QLP.1", packet);
  b.dir.Write("inb/HUB00001.TIC", EncodeTic(HubTic("LIGHT.QLP", packet)));
  // Both TICs name LIGHT.QLP, and two files with the same bytes lie there, so size and CRC fit
  // either way round. The import has to use up one file for each TIC; otherwise something would
  // remain in the inbound.
  Tic second = HubTic("LIGHT.QLP", packet);
  second.from = "1:1/200";
  second.pw = "OTHER";
  b.dir.Write("inb/HUB00002.TIC", EncodeTic(second));
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_TRUE(b.Inbound().empty());
  EXPECT_EQ(b.dir.Read("QUENTAR.LGS"), standings);
  // The area's copy is never deleted, so each run reads it again. Being no newer than the stored
  // standing it must change nothing, or the standings would be rewritten at every import.
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_EQ(b.dir.Read("QUENTAR.LGS"), standings);

  // A newer one in the area is taken; a damaged one is named, left there.
  b.dir.Write("area/LIGHT.QLP", PacketOf("LIGHT", kNow, "ALAN TURING II"));
  // Forty bytes are only the start of a packet. In the inbound it would be renamed with .bad, but
  // import_dir belongs to the file area, so the import only reports it there.
  b.dir.Write("area/DAMAGED.QLP", packet.substr(0, 40));
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  EXPECT_NE(b.dir.Read("LEAGUE.ASC").find("ALAN TURING II"), std::string::npos);
  EXPECT_NE(b.out.find("DAMAGED.QLP refused"), std::string::npos) << b.out;
  EXPECT_TRUE(b.dir.Has("area/DAMAGED.QLP"));
}

TEST(EchoCheck, LooksAtImportDir) {
  LeagueBoard b(EchoHarbour());
  for (const bool there : {false, true}) {
    // "area" is among the plan's directories and "none" is never made, so the same line of the
    // report is seen in both its forms.
    b.Settings("import_dir = " + b.dir.File(there ? "area" : "none") + "\n");
    std::string out;
    int items = 0, problems = 0;
    CheckLeague(b.files, b.probes, out, items, problems);
    const std::string line = "import_dir " +
                             b.dir.File(there ? "area" : "none") +
                             (there ? ": a directory this user may list"
                                    : " is not a directory this user may list");
    EXPECT_NE(out.find(line), std::string::npos) << out;
  }
}

TEST(BoardTable, ListsEveryBoardBestFirstWithItsLastPacketsDay) {
  EXPECT_EQ(UtcDate(kNow), "01-15-2027");
  EXPECT_EQ(UtcDate(0), "01-01-1970");
  // 2000 was a leap year, being divisible by 400, which a rule of plain centuries gets wrong. The
  // -1 below lies before 1970, where dividing towards zero would give the wrong day.
  EXPECT_EQ(UtcDate(951782400), "02-29-2000");
  EXPECT_EQ(UtcTimeText(kNow), "Fri Jan 15 08:00:00 2027 UTC");
  EXPECT_EQ(UtcTimeText(0), "Thu Jan 01 00:00:00 1970 UTC");
  EXPECT_EQ(UtcTimeText(-1), "Wed Dec 31 23:59:59 1969 UTC");
  LeagueBoard b(EchoHarbour());
  b.Settings("board_table = yes\n");
  b.dir.Write("inb/LIGHT.QLP", PacketOf("LIGHT", kNow - 60, "ALAN TURING"));
  b.dir.Write("inb/HUB00001.TIC",
              EncodeTic(HubTic("LIGHT.QLP", b.dir.Read("inb/LIGHT.QLP"))));
  ASSERT_EQ(b.Run("--league-import"), 0) << b.err;
  const std::string plain = b.dir.Read("LEAGUE.ASC");
  // HARBOUR leads with its best score of 1100, from PLAYER 11, over LIGHT's 700. It has no last
  // packet because its figures come from its own user file. LIGHT's day is that of the stamp
  // inside its packet, kNow - 60, one minute before 08:00 on the same date.
  const std::string table =
      "\r\n BOARD       PLAYERS  BEST SCORE  LAST PACKET\r\n"
      " HARBOUR          12        1100  -\r\n"
      " LIGHT             1         700  01-15-2027\r\n";
  ASSERT_GT(plain.size(), table.size());
  // The table must be the very end of the bulletin. The size was asserted first because this
  // subtraction is unsigned: with a shorter text it would wrap round to a huge offset and substr
  // would throw.
  EXPECT_EQ(plain.substr(plain.size() - table.size()), table);
  const std::string ansi = b.dir.Read("LEAGUE.ANS");
  EXPECT_NE(ansi.find("LIGHT             1         700  01-15-2027\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quentar::test
