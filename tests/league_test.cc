// The league's data: packets made and read back, a table of damaged,
// forged and out-of-range packets that are all refused, one board's
// packet replacing only its own entries and never with an older one, the
// standings file, the league settings, and the bulletins on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "league/bulletins.h"
#include "league/packet.h"
#include "league/settings.h"
#include "league/signing.h"
#include "tests/support/screen_model.h"

namespace quentar::test {
namespace {

// Several expected packets below spell this name in hex by hand, as in "league
// 486172626f7572204c6561677565", so a change here must be made there too.
constexpr char kLeague[] = "Harbour League";
// Handed to DecodePacket as the current time, so the stamp checks give the same answer whatever
// the real clock says.
constexpr int64_t kNow = 1800000000;
// Each board's key: fixed seeds, so the packets are the same every run.
const std::string kHarbourSeed(kSeedBytes, '\x01');
const std::string kLightSeed(kSeedBytes, '\x02');

// The list is built on the first call, inside a running test, when the seed strings above are
// already constructed. Later calls return the same vector.
const std::vector<LeagueMember>& Members() {
  static const std::vector<LeagueMember> members = {
      {"HARBOUR", PublicKeyOf(kHarbourSeed)},
      {"LIGHT", PublicKeyOf(kLightSeed)}};
  return members;
}

BoardStanding Harbour(int64_t stamp = kNow - 60) {
  BoardStanding b;
  b.id = "HARBOUR";
  b.name = "Quiet Harbour BBS";
  b.stamp = stamp;
  b.players = {{"ADA LOVELACE", 900, 12, 5, "12-20-2026"},
               {"GRACE HOPPER", -40, 9, 0, "02-29-2024"}};
  return b;
}

// A body sealed as the door seals one, for packets the door would never
// write.
std::string Sealed(const std::string& body,
                   const std::string& seed = kHarbourSeed) {
  // Sum and signature both cover the body alone, so the body must end with its own line end. A
  // body altered before this call has a matching sum and signature, and a refusal must then come
  // from the check of its contents.
  return body + "sum " + Sha256Hex(body) + "\nsig " + HexOf(Sign(seed, body)) +
         "\n";
}

// The packet's body with one line replaced (`from` the whole old line).
std::string Edited(const std::string& from, const std::string& to) {
  // Names are written as hex, so the first "sum " in the packet is the start of the sum line and
  // everything before it is the body.
  std::string packet = EncodePacket(kLeague, Harbour(), kHarbourSeed);
  std::string body = packet.substr(0, packet.find("sum "));
  // The first match is replaced, and it may be just part of a line: " 900 12 5 " changes the
  // numbers of the first player and leaves the name and date alone.
  size_t at = body.find(from);
  // An ASSERT would not compile in a function that returns a value. If the text is not found, the
  // replace below throws std::out_of_range, and this message tells which text it was.
  EXPECT_NE(at, std::string::npos) << from;
  return Sealed(body.replace(at, from.size(), to));
}

// For tests that need only the verdict and the reason; the decoded standing is thrown away.
bool Reads(const std::string& packet, std::string& why) {
  BoardStanding b;
  return DecodePacket(packet, kLeague, Members(), kNow, b, why);
}

TEST(LeaguePacket, ReadsBackWhatItWrote) {
  const std::string packet = EncodePacket(kLeague, Harbour(), kHarbourSeed);
  // The start of the packet is pinned byte for byte, since boards must agree on it. The stamp is
  // kNow - 60, that is 1800000000 - 60 = 1799999940.
  EXPECT_EQ(packet.substr(0, packet.find("player")),
            "QUENTAR-LEAGUE-PACKET 2\n"
            "league 486172626f7572204c6561677565\n"
            "board HARBOUR\n"
            "name 517569657420486172626f757220424253\n"
            "stamp 1799999940\n");
  BoardStanding b;
  std::string why;
  ASSERT_TRUE(DecodePacket(packet, kLeague, Members(), kNow, b, why)) << why;
  EXPECT_EQ(b.id, "HARBOUR");
  EXPECT_EQ(b.name, "Quiet Harbour BBS");
  EXPECT_EQ(b.stamp, kNow - 60);
  ASSERT_EQ(b.players.size(), 2u);
  EXPECT_EQ(b.players[1].name, "GRACE HOPPER");
  EXPECT_EQ(b.players[1].score, -40);
  EXPECT_EQ(b.players[1].lastPlayed, "02-29-2024");
  // Every byte of a name travels, none can end a line.
  BoardStanding odd = Harbour();
  // Ten bytes, with a line feed, an escape, 0xFF and a carriage return among them. Written raw,
  // the line feed would split the player line in two.
  odd.players[0].name = std::string("A\nB \x1b[2J\xff\r", 10);
  ASSERT_TRUE(DecodePacket(EncodePacket(kLeague, odd, kHarbourSeed), kLeague,
                           Members(), kNow, b, why))
      << why;
  // b still held the players of the first decode, so this also shows that decoding replaces the
  // old list instead of adding to it.
  EXPECT_EQ(b.players[0].name, odd.players[0].name);
}

TEST(LeaguePacket, RefusesWhatIsDamagedForgedOrOutOfRange) {
  const std::string good = EncodePacket(kLeague, Harbour(), kHarbourSeed);
  std::string flipped = good;
  // Makes the score 900 into 800. The sum line stays as it was, so the packet no longer matches it
  // and is refused as damaged before its contents matter.
  flipped[flipped.find("900")] = '8';
  const std::string body = good.substr(0, good.find("sum "));
  // Cases made with Sealed or Edited carry a valid sum, so they reach the later checks. One
  // example is the name that is too long: 102 hex digits are put before the 24 already there,
  // giving 63 bytes where 50 are allowed.
  const struct {
    const char* name;
    std::string packet;
    // A piece of the expected reason, not the whole text. It shows that the packet was refused by
    // the intended check and not by some other one.
    const char* why;
  } cases[] = {
      {"empty", "", "not a league packet"},
      {"cut short", good.substr(0, good.size() - 10), "not a league packet"},
      {"one byte changed", flipped, "damaged"},
      // A member that signs for another board with its own key.
      {"signed by another member", Sealed(body, kLightSeed),
       "not signed with board HARBOUR's key"},
      {"signed by no member", Sealed(body, std::string(kSeedBytes, '\x07')),
       "not signed with board HARBOUR's key"},
      {"a board that is no member", Edited("board HARBOUR", "board FORGER"),
       "names board FORGER, which is not a member"},
      {"no signature line", body + "sum " + Sha256Hex(body) + "\n",
       "not a league packet"},
      {"a signature cut short", good.substr(0, good.size() - 3) + "\n",
       "not a league packet"},
      {"the shared-key format of version 1",
       Edited("QUENTAR-LEAGUE-PACKET 2", "QUENTAR-LEAGUE-PACKET 1"), "version"},
      {"too large", good + std::string(kMostPacketBytes, 'x'), "larger"},
      {"another league",
       Edited("league 486172626f7572204c6561677565", "league 4f74686572"),
       "another league"},
      {"an id that is a path", Edited("board HARBOUR", "board ../../etc"),
       "board id"},
      {"an id too long", Edited("board HARBOUR", "board ABCDEFGHIJK"),
       "board id"},
      // A stamp ahead would hold off the board's real packets as "not
      // newer": a few minutes of clock difference are all that is taken.
      {"a stamp 301 seconds ahead",
       Edited("stamp 1799999940", "stamp " + std::to_string(kNow + 301)),
       "301 seconds ahead of this board's clock"},
      {"a stamp an hour ahead",
       Edited("stamp 1799999940", "stamp " + std::to_string(kNow + 3600)),
       "ahead"},
      {"a stamp of 0", Edited("stamp 1799999940", "stamp 0"), "stamp"},
      {"a stamp with a sign", Edited("stamp 1799999940", "stamp +1799999940"),
       "stamp"},
      {"a stamp with a leading zero",
       Edited("stamp 1799999940", "stamp 01799999940"), "stamp"},
      {"a score of -0", Edited(" 900 12 5 ", " -0 12 5 "), "line 6"},
      {"a score beyond 32 bits", Edited(" 900 12 5 ", " 2147483648 12 5 "),
       "line 6"},
      {"games played below 0", Edited(" 900 12 5 ", " 900 -1 5 "), "line 6"},
      {"games won of 12 digits", Edited(" 900 12 5 ", " 900 12 100000000000 "),
       "line 6"},
      {"a day the month lacks", Edited("12-20-2026", "02-30-2026"), "line 6"},
      {"a name in upper-case hex",
       Edited("player 414441",
              "player 414441"
              "4C"),
       "line 6"},
      {"a name of odd hex", Edited("player 414441", "player 41444"), "line 6"},
      {"an empty name", Edited("player 414441204c4f56454c414345", "player "),
       "line 6"},
      {"a name longer than 50",
       Edited("player 414441", "player " + std::string(102, 'a') + "414441"),
       "line 6"},
      {"a field too many", Edited("12-20-2026", "12-20-2026 7"), "line 6"},
      {"a CR line end", Edited("12-20-2026\n", "12-20-2026\r\n"), "line 6"},
      {"a count that is wrong", Edited("end 2", "end 3"), "count"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so a reason left from the case before cannot satisfy the
    // search below.
    std::string why;
    EXPECT_FALSE(Reads(c.packet, why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

TEST(LeaguePacket, HoldsAtMostTheMostPlayers) {
  BoardStanding b = Harbour();
  // Each field is as wide as it may be: 50 name bytes become 100 hex digits, and the lowest score
  // takes 11 characters. The lowest score is written as a subtraction because 2147483648 by itself
  // does not fit a 32-bit int.
  b.players.assign(kMostPlayers, {std::string(50, 'W'), -2147483647 - 1,
                                  2147483647, 2147483647, "12-31-2026"});
  std::string packet = EncodePacket(kLeague, b, kHarbourSeed);
  // Ties the two limits together: if kMostPlayers or the line format grows, kMostPacketBytes must
  // still hold a full table, or a board with many players could not be read.
  EXPECT_LE(packet.size(), kMostPacketBytes);
  std::string why;
  EXPECT_TRUE(Reads(packet, why)) << why;
  // One player over the limit. Only the refusal is checked, not its reason, as the extra line may
  // also carry the packet past the size limit.
  b.players.push_back(b.players[0]);
  EXPECT_FALSE(Reads(EncodePacket(kLeague, b, kHarbourSeed), why));
  // Five minutes ahead is still taken.
  EXPECT_TRUE(Reads(
      EncodePacket(kLeague, Harbour(kNow + kMostStampAhead), kHarbourSeed),
      why))
      << why;
}

TEST(LeagueMerge, ReplacesOnlyThatBoardAndNeverWithAnOlderStanding) {
  Standings s;
  // MergeStanding gets no clock and compares a stamp only with the one stored for the same board,
  // so small numbers serve here.
  BoardStanding light = Harbour(100);
  light.id = "LIGHT";
  light.players.resize(1);
  EXPECT_EQ(MergeStanding(s, Harbour(200)), Merge::kTaken);
  EXPECT_EQ(MergeStanding(s, light), Merge::kTaken);
  ASSERT_EQ(s.boards.size(), 2u);
  EXPECT_EQ(s.boards[0].id, "HARBOUR");  // in id order
  // One player where the stored entry has two: the old list must be replaced whole, not joined
  // with the new one player by player.
  BoardStanding newer = Harbour(300);
  newer.players.resize(1);
  newer.players[0].score = 5;
  EXPECT_EQ(MergeStanding(s, newer), Merge::kTaken);
  EXPECT_EQ(s.boards[0].players.size(), 1u);
  EXPECT_EQ(s.boards[0].players[0].score, 5);
  EXPECT_EQ(s.boards[1].players.size(), 1u);  // LIGHT untouched
  EXPECT_EQ(s.boards[1].stamp, 100);
  // Both 250 and an equal 300 are refused against the stored 300, so the same packet arriving
  // twice has no effect. The refused standings have a score of 900, and the 5 checked below shows
  // that nothing of them was kept.
  EXPECT_EQ(MergeStanding(s, Harbour(250)), Merge::kNotNewer);
  EXPECT_EQ(MergeStanding(s, Harbour(300)), Merge::kNotNewer);
  EXPECT_EQ(s.boards[0].players[0].score, 5);

  Standings full;
  for (size_t i = 0; i < kMostBoards; ++i) {
    BoardStanding b = Harbour(1);
    // Starting at 1000 gives ids that all differ, B1000, B1001 and so on, and none of them is
    // HARBOUR, which is tried next.
    b.id = "B" + std::to_string(1000 + i);
    ASSERT_EQ(MergeStanding(full, b), Merge::kTaken);
  }
  // A full table turns away only a new board. B1000 already has its entry, so its newer standing
  // needs no room and is taken below.
  EXPECT_EQ(MergeStanding(full, Harbour(1)), Merge::kFull);
  BoardStanding again = Harbour(2);
  again.id = "B1000";
  EXPECT_EQ(MergeStanding(full, again), Merge::kTaken);
}

TEST(LeagueStandings, ReadBackWholeOrNotAtAll) {
  Standings s;
  s.sent = 42;
  MergeStanding(s, Harbour(200));
  BoardStanding light = Harbour(100);
  light.id = "LIGHT";
  MergeStanding(s, light);
  const std::string bytes = EncodeStandings(s);
  Standings back;
  std::string why;
  ASSERT_TRUE(DecodeStandings(bytes, back, why)) << why;
  // Comparing the encoded text again covers every field that is written, without naming each one
  // here.
  EXPECT_EQ(EncodeStandings(back), bytes);
  // Empty text is a valid, empty table and not an error. It must also clear the two boards that
  // back still holds from the decode above.
  EXPECT_TRUE(DecodeStandings("", back, why));
  EXPECT_TRUE(back.boards.empty());

  std::string torn = bytes.substr(0, bytes.size() / 2);
  std::string flipped = bytes;
  // The offset 5 skips "sent " and lands on the 4, so 42 becomes 52. That is still a well-formed
  // number, so a check of the fields' form alone would let it through.
  flipped[flipped.find("sent 42") + 5] = '5';
  for (const std::string& bad : {torn, flipped}) {
    EXPECT_FALSE(DecodeStandings(bad, back, why));
    EXPECT_TRUE(back.boards.empty());
  }
}

TEST(LeagueSettings, ReadsTheFileAndNamesTheFaultyLine) {
  const std::vector<std::string> good = {
      std::string("# the league"),
      "league = Harbour League",
      "  board=HARBOUR  ",
      "member = LIGHT " + HexOf(std::string(32, '\x02')),
      "inbound = /var/spool/ftn/inb",
      "outbound = /var/spool/ftn/outb",
      "",
      "zone = 2",
      "node = 2:5020/1042",
      "node = 1:1/2.7",
      "ansi_bulletin = LEAGUE.ANS",
      "plain_bulletin = LEAGUE.ASC",
      "after_visit = both"};
  LeagueSettings s;
  std::string why;
  ASSERT_TRUE(ParseLeagueSettings(good, s, why)) << why;
  // The board line has spaces at both ends and none around the equals sign, so this shows that
  // spacing does not matter.
  EXPECT_EQ(s.board, "HARBOUR");
  EXPECT_EQ(s.league, "Harbour League");
  ASSERT_EQ(s.nodes.size(), 2u);
  EXPECT_EQ(FtnAddressText(s.nodes[1]), "1:1/2.7");
  EXPECT_TRUE(s.importAfterVisit && s.exportAfterVisit);
  ASSERT_EQ(s.members.size(), 1u);
  EXPECT_EQ(s.members[0].id, "LIGHT");
  EXPECT_EQ(s.members[0].publicKey, std::string(32, '\x02'));
  // Binkley-style flow paths: the default zone, another zone, a point.
  EXPECT_EQ(FlowBase(s, s.nodes[0]), "/var/spool/ftn/outb/139c0412");
  // Net and node are four hex digits each: 5020 is 139c and 1042 is 0412. Zone 1 is not the
  // default zone 2, so the directory gets .001, and point 7 has its own file inside the .pnt
  // directory of its node.
  EXPECT_EQ(FlowBase(s, s.nodes[1]),
            "/var/spool/ftn/outb.001/00010002.pnt/00000007");

  // Each case spoils one thing. With HARBOUR as the sole member the list counts as empty, because
  // a board's own id is not another member.
  const struct {
    int line;  // replaced (1-based), or 0 to add the text
    std::string text;
    const char* why;
  } cases[] = {
      {3, "board = ../x", "board must be"},
      {3, "# board gone", "board is missing"},
      {4, "key = salt-and-tide-2026-league", "line 4: key is no longer used"},
      {4, "member = LIGHT 0102", "line 4: member must be"},
      {4, "member = ../x " + std::string(64, 'a'), "line 4: member must be"},
      {4, "member = LIGHT " + std::string(64, 'A'), "line 4: member must be"},
      {4, "member = HARBOUR " + std::string(64, 'a'), "no member is given"},
      {0, "member = LIGHT " + std::string(64, 'a'),
       "member LIGHT is given twice"},
      {5, "inbound = spool/inb", "absolute"},
      {8, "zone = 0", "line 8: zone"},
      {9, "node = 2:5020", "line 9: node"},
      {9, "node = 2:5020/99999", "line 9: node"},
      {13, "after_visit = sometimes", "line 13: after_visit"},
      {0, "after_visit_interval = 1441", "line 14: after_visit_interval"},
      {0, "after_visit_interval = -1", "line 14: after_visit_interval"},
      {0, "colour = blue", "line 14: \"colour\" is not"},
      {0, "league = again", "league is given twice"},
      {0, "no equals sign", "line 14: not a"},
  };
  for (const auto& c : cases) {
    // Each case starts from a new copy, so the faults do not add up. The settings object s is
    // reused, however, and a missing line must be reported even though an earlier parse had filled
    // that field.
    std::vector<std::string> lines = good;
    if (c.line == 0) {
      lines.push_back(c.text);
    } else {
      lines[static_cast<size_t>(c.line - 1)] = c.text;
    }
    EXPECT_FALSE(ParseLeagueSettings(lines, s, why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
  }
  // binkd's own address form: the domain is dropped.
  for (const auto& [text, address] :
       {std::pair<std::string, std::string>{"21:1/200@fidonet", "21:1/200"},
        {"2:5020/1042.7@fido-net_2", "2:5020/1042.7"}}) {
    FtnAddress a;
    EXPECT_TRUE(ParseFtnAddress(text, a)) << text;
    EXPECT_EQ(FtnAddressText(a), address);
  }
  for (const char* text : {"21:1/200@", "21:1/200@fido net", "21:1/200@a/b",
                           "@fidonet", "21:1/200@fidonet@x"}) {
    // Refused are an empty domain, a space or a slash in it, a domain without an address, and a
    // second @ sign.
    FtnAddress a;
    EXPECT_FALSE(ParseFtnAddress(text, a)) << text;
  }
  std::vector<std::string> noNodes = good;
  noNodes[8] = noNodes[9] = "";
  EXPECT_FALSE(ParseLeagueSettings(noNodes, s, why));
}

TEST(LeagueBulletins, RankEveryBoardAndLookLikeTheHighScores) {
  Standings s;
  BoardStanding light = Harbour(100);
  light.id = "LIGHT";
  light.players = {
      {"ALAN TURING", 700, 10, 4, "12-22-2026"},
      {"EVE\x1b[2JMALLORY WITH A VERY LONG NAME", 900, 3, 1, "12-23-2026"}};
  MergeStanding(s, light);
  MergeStanding(s, Harbour(50));  // this board's own old packet: not shown
  const std::vector<LeaguePlayer> own = {{"ZED", 900, 1, 1, "12-24-2026"},
                                         {"YVONNE", 5, 1, 0, "12-24-2026"}};
  const auto rows = LeagueTopTen("HARBOUR", own, s);
  // Two of this board's own players and two of LIGHT. Had the stored HARBOUR standing been counted
  // as well, there would be six.
  ASSERT_EQ(rows.size(), 4u);

  const std::string ansi =
      LeagueAnsiBulletin("Harbour League", rows, "12-25-2026");
  // The model plays the terminal, so the checks compare what a caller sees and not the exact bytes
  // sent. Rows and columns count from 1.
  ScreenModel screen;
  screen.Feed(ansi);
  // The 78 columns are one space, one frame byte, 32 line bytes, 9 for the title with its spaces,
  // 34 line bytes and one frame byte.
  EXPECT_EQ(screen.Row(1).substr(0, 78), " \xDA" + std::string(32, '\xC4') +
                                             " QUENTAR " +
                                             std::string(34, '\xC4') + "\xBF");
  EXPECT_EQ(screen.Text(2, 33, 14), "Harbour League");
  EXPECT_EQ(screen.Text(3, 29, 22), "TOP TEN LEAGUE SCORES!");
  EXPECT_EQ(screen.Text(5, 29, 22), "UPDATED ON: 12-25-2026");
  // The board column as wide as the longest id shown (HARBOUR): the name
  // keeps the rest of the 30-character field.
  EXPECT_EQ(screen.Text(7, 8, 61),
            "NAME                   BOARD    LAST PLAYED       SCORE    "
            "HA");
  // Equal scores and hands won: board id order; a name's escape is
  // harmless.
  EXPECT_EQ(screen.Text(9, 3, 76),
            "  1  ZED                    HARBOUR  12-24-2026        900    "
            "    1        \xB3");
  // The escape byte shows as a question mark, so the rest of the sequence is plain text. HARBOUR
  // takes 7 columns and a space 1, which leaves the name 30 - 8 = 22: it is cut just before VERY.
  EXPECT_EQ(screen.Text(10, 8, 30), "EVE?[2JMALLORY WITH A  LIGHT  ");
  EXPECT_EQ(screen.Text(11, 8, 19), "ALAN TURING        ");
  EXPECT_EQ(screen.Text(12, 8, 6), "YVONNE");
  // Rank 1 is on row 9, so four players end on row 12 and the unused ranks say NONE. Rank 10 falls
  // on row 18, with the frame's bottom on row 19.
  EXPECT_EQ(screen.Text(13, 8, 4), "NONE");
  EXPECT_EQ(screen.Text(18, 3, 5), " 10  ");
  EXPECT_EQ(screen.At(19, 2).ch, 0xC0);
  // The high scores' colours: yellow frame, cyan heading, blue ranks.
  EXPECT_EQ(screen.At(9, 2).fg, 3);
  EXPECT_EQ(screen.At(3, 29).fg, 6);
  EXPECT_EQ(screen.At(9, 5).fg, 4);
  EXPECT_TRUE(screen.At(9, 5).bold);

  const std::string plain =
      LeaguePlainBulletin("Harbour League", rows, "12-25-2026");
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  ScreenModel plainScreen;
  plainScreen.Feed(plain);
  // The plain bulletin must show the same text in the same places, so the layout checks made above
  // hold for both.
  for (int row = 1; row <= 19; ++row) {
    EXPECT_EQ(plainScreen.Row(row), screen.Row(row)) << row;
  }
}

// Two boards of the league show one table: equal scores rank by hands
// won, then board id, then name, whichever board's own players they are.
TEST(LeagueBulletins, EveryBoardRanksTiesTheSame) {
  const std::vector<LeaguePlayer> harbour = {{"ZED", 500, 9, 2, "12-24-2026"},
                                             {"AMY", 500, 9, 2, "12-24-2026"},
                                             {"BOB", 500, 9, 3, "12-24-2026"}};
  const std::vector<LeaguePlayer> light = {{"CAL", 500, 9, 2, "12-24-2026"},
                                           {"DEE", 700, 9, 0, "12-24-2026"}};
  // Builds what one board knows of the other: a table with that single board's players, as if its
  // packet had just been merged.
  auto standing = [](const std::string& id,
                     const std::vector<LeaguePlayer>& players) {
    Standings s;
    BoardStanding b = Harbour(100);
    b.id = id;
    b.players = players;
    MergeStanding(s, b);
    return s;
  };
  const auto onHarbour =
      LeagueTopTen("HARBOUR", harbour, standing("LIGHT", light));
  // The same five players seen from the other side, with own and received lists exchanged. If a
  // board put its own players first in a tie, CAL would come before AMY here.
  const auto onLight =
      LeagueTopTen("LIGHT", light, standing("HARBOUR", harbour));
  // Makes one line of text from the rows, so that a wrong order shows up whole in a failure. DEE
  // leads with 700, BOB follows with 3 hands won, and HARBOUR's AMY and ZED come before LIGHT's
  // CAL.
  auto order = [](const std::vector<LeagueRow>& rows) {
    std::string text;
    for (const LeagueRow& r : rows) text += r.player.name + "@" + r.board + " ";
    return text;
  };
  EXPECT_EQ(order(onHarbour),
            "DEE@LIGHT BOB@HARBOUR AMY@HARBOUR ZED@HARBOUR CAL@LIGHT ");
  EXPECT_EQ(order(onLight), order(onHarbour));
}

// A board id of 10 leaves a name 19 characters; short ids leave it 24.
TEST(LeagueBulletins, ANameKeepsWhatTheBoardColumnLeaves) {
  // 26 letters, longer than either width tried, so the cut shows in each case.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const auto& [id, shown] :
       {std::pair<std::string, size_t>{"ABCDEFGHIJ", 19},
        {"LIGHT", 24},
        {"Q", 24}}) {
    Standings s;
    const auto rows = LeagueTopTen(id, {{name, 5, 1, 1, "12-24-2026"}}, s);
    ScreenModel screen;
    screen.Feed(LeaguePlainBulletin("L", rows, "12-25-2026"));
    // The field is always 30 wide: name, one space, then the id padded. ABCDEFGHIJ gives 19 + 1 +
    // 10, and LIGHT gives 24 + 1 + 5. Q also leaves 24, so the board column never gets narrower
    // than 5, the width of its heading.
    EXPECT_EQ(screen.Text(9, 8, 30),
              name.substr(0, shown) + " " + id +
                  std::string(30 - shown - 1 - id.size(), ' '))
        << id;
  }
}

}  // namespace
}  // namespace quentar::test
