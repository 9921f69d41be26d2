#include "session/dropfile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "session/errors.h"
#include "tests/support/fakes.h"
#include "visit/session.h"

namespace quentar::test {
namespace {

// A dropfile of `count` lines, "line N" except where `values` says.
std::string Dropfile(size_t count,
                     const std::map<size_t, std::string>& values) {
  std::string text;
  for (size_t n = 1; n <= count; ++n) {
    auto v = values.find(n);
    text +=
        (v != values.end() ? v->second : "line " + std::to_string(n)) + "\r\n";
  }
  return text;
}

struct Fields {
  std::string callerName, secondsLeft, ansiFlag, localFlag, connectionText;
};

void ExpectFields(const SessionInfo& s, const Fields& f) {
  EXPECT_EQ(s.callerName, f.callerName);
  EXPECT_EQ(s.secondsLeft, f.secondsLeft);
  EXPECT_EQ(s.ansiFlag, f.ansiFlag);
  EXPECT_EQ(s.localFlag, f.localFlag);
  EXPECT_EQ(s.connectionText, f.connectionText);
}

// Reads `text` as the dropfile `name` in a fresh door; returns the status.
int ReadAs(TestDoor& t, const std::string& name, const std::string& text) {
  t.dir.Write(name, text);
  t.door.config.dropfilePath = name;
  t.door.visit.start.commandTail = "QUENTAR.CFG";
  // The readings themselves are what the cases compare.
  return t.Run([&] {
    (void)ReadDropfile(FileWorkOf(t.door), t.door.config.dropfilePath,
                       t.door.session);
  });
}

TEST(DropfileKindFor, ChoosesByTheFileNameThenItsDirectories) {
  struct Case {
    const char* path;
    DropfileKind kind;
  } cases[] = {
      {"C:\\BBS\\CHAIN.TXT", DropfileKind::kChainTxt},
      {"c:\\bbs\\door.sys", DropfileKind::kDoorSys},
      {"/bbs/node1/Door.Sys", DropfileKind::kDoorSys},
      {"DORINFO1.DEF", DropfileKind::kDorinfo},
      {"/bbs/dorinfo3.def", DropfileKind::kDorinfo},
      {"C:\\BBS\\CALLINFO.BBS", DropfileKind::kCallinfoBbs},
      {"INFO.BBS", DropfileKind::kInfoBbs},
      {"SFDOOR.DAT", DropfileKind::kSfdoorDat},
      {"/sf/sfdoors.dat", DropfileKind::kSfdoorDat},
      {"PCBOARD.SYS", DropfileKind::kPcboardSys},
      {"/bbs/door.sys/chain.txt", DropfileKind::kChainTxt},
      {"/bbs/door.sys/whatever", DropfileKind::kDoorSys},  // a directory
      {"/bbs/dropfile.dat", DropfileKind::kNone},
      {"DOOR32.SYS", DropfileKind::kDoor32Sys},
      // The file's own name before its directories.
      {"/bbs/door.sys/door32.sys", DropfileKind::kDoor32Sys},
      {"/bbs/DOOR.SYS.d/CALLINFO.BBS", DropfileKind::kCallinfoBbs},
      {"C:\\DOOR.SYS\\PCBOARD.SYS", DropfileKind::kPcboardSys},
      // The nearest directory named for a kind.
      {"/bbs/chain.txt/dorinfo.d/node1", DropfileKind::kDorinfo},
      // A name found inside another still chooses it...
      {"/bbs/MYDOOR.SYS", DropfileKind::kDoorSys},
      {"/bbs/node1.callinfo.bbs", DropfileKind::kCallinfoBbs},
      // ...but another board's binary format is never read as one of ours.
      {"/bbs/node1/EXITINFO.BBS", DropfileKind::kNone},
      {"/bbs/door.sys/exitinfo.bbs", DropfileKind::kNone},
      {"DOORFILE.SR", DropfileKind::kNone},
      {"", DropfileKind::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DropfileKindFor(c.path), c.kind) << c.path;
  }
}

TEST(ReadDropfile, LineReadersFillTheFiveFields) {
  struct Case {
    const char* name;
    size_t lines;
    std::map<size_t, std::string> values;
    Fields expected;
  } cases[] = {
      // CHAIN.TXT: seconds and ANSI as written; line 15 "1" is remote.
      {"CHAIN.TXT",
       20,
       {{2, "John Smith"}, {14, "1"}, {15, "1"}, {16, "1800"}, {20, "14400"}},
       {"John Smith", "1800", "1", "0", "14400"}},
      {"CHAIN.TXT",
       20,
       {{14, "0"}, {15, "0"}, {16, "x"}},
       {"line 2", "x", "0", "1", "line 20"}},
      {"chain.txt",
       20,
       {{15, ""}},
       {"line 2", "line 16", "line 14", "1", "line 20"}},
      // DOOR.SYS: only "COM0:" is local, only "GR" is ANSI.
      {"DOOR.SYS",
       20,
       {{1, "COM0:"},
        {2, "38400"},
        {10, "JOHN SMITH"},
        {18, "2700"},
        {20, "GR"}},
       {"JOHN SMITH", "2700", "1", "1", "38400"}},
      {"DOOR.SYS",
       20,
       {{1, "COM1:"}, {20, "NG"}},
       {"line 10", "line 18", "0", "0", "line 2"}},
      {"DOOR.SYS",
       20,
       {{1, "COM0"}, {20, "GR "}},
       {"line 10", "line 18", "0", "0", "line 2"}},
      {"DOOR.SYS",
       25,
       {{1, "COM2:"}, {20, "7E"}},
       {"line 10", "line 18", "0", "0", "line 2"}},
      // DORINFOx.DEF: the example of a remote caller at 2400 baud.
      {"DORINFO1.DEF",
       12,
       {{4, "COM2"},
        {5, "2400 BAUD,N,8,1"},
        {7, "JOHN "},
        {8, "SMITH"},
        {10, "1"},
        {12, "45"}},
       {"JOHN SMITH", " 2700", "1", "0", "2400"}},
      {"DORINFO2.DEF",
       12,
       {{4, "COM0"},
        {5, "38400"},
        {7, "JANE   "},
        {8, "DOE"},
        {10, "0"},
        {12, "12.5"}},
       {"JANE DOE", " 750", "0", "1", "38400"}},
      // CALLINFO.BBS: local on line 22 or 28; MONO is no ANSI.
      {"CALLINFO.BBS",
       22,
       {{1, "JOHN SMITH"}, {2, "9600"}, {5, "30"}, {6, "COLOR"}, {22, "LOCAL"}},
       {"JOHN SMITH", " 1800", "1", "1", "9600"}},
      {"CALLINFO.BBS",
       30,
       {{5, "none"}, {6, "MONO"}, {28, "LOCAL"}},
       {"line 1", " 0", "0", "1", "line 2"}},
      {"CALLINFO.BBS",
       25,
       {{5, "10"}, {22, "REMOTE"}},
       {"line 1", " 600", "1", "0", "line 2"}},
      {"CALLINFO.BBS",
       28,
       {{5, "10"}, {22, "local"}, {28, "LOCAL "}},
       {"line 1", " 600", "1", "0", "line 2"}},
      // INFO.BBS.
      {"INFO.BBS",
       8,
       {{1, "JOHN SMITH"}, {2, "2400"}, {5, "TRUE"}, {7, "60"}, {8, "TRUE"}},
       {"JOHN SMITH", " 3600", "1", "1", "2400"}},
      {"INFO.BBS",
       8,
       {{5, "FALSE"}, {7, "-5"}, {8, "true"}},
       {"line 1", "-300", "0", "0", "line 2"}},
      // SFDOOR.DAT, also under the name the boards write, SFDOORS.DAT.
      {"SFDOOR.DAT",
       10,
       {{2, "JOHN SMITH"}, {5, "19200"}, {6, "0"}, {7, "20"}, {10, "TRUE"}},
       {"JOHN SMITH", " 1200", "1", "1", "19200"}},
      {"SFDOORS.DAT",
       10,
       {{6, "1"}, {7, "15"}, {10, "FALSE"}},
       {"line 2", " 900", "0", "0", "line 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    EXPECT_EQ(ReadAs(t, c.name, Dropfile(c.lines, c.values)), -1);
    ExpectFields(t.door.session, c.expected);
    EXPECT_TRUE(t.console.notices.empty());
  }
}

// DOOR32.SYS, as the boards of today write it: the comm type and handle of
// the caller's line, the handle (alias) as the player's name, minutes left,
// the emulation for ANSI.
TEST(ReadDropfile, Door32SysGivesTheLineTheHandleAndTheEmulation) {
  struct Case {
    const char* what;
    std::string text;
    Fields expected;
    CommType comm;
    int handle;
  } cases[] = {
      {"telnet, ANSI",
       Dropfile(11, {{1, "2"},
                     {2, "7"},
                     {3, "115200"},
                     {6, "Ada Lovelace"},
                     {7, "countess"},
                     {9, "45"},
                     {10, "1"}}),
       {"countess", " 2700", "1", "0", "115200"},
       CommType::kTelnet,
       7},
      {"serial, AVATAR",
       Dropfile(11, {{1, "1"}, {2, "3"}, {10, "2"}}),
       {"line 7", " 0", "1", "0", "line 3"},
       CommType::kSerial,
       3},
      {"local, MaxGraphics",
       Dropfile(11, {{1, "0"}, {10, "4"}}),
       {"line 7", " 0", "1", "1", "line 3"},
       CommType::kLocal,
       0},
      {"ASCII",
       Dropfile(11, {{1, "2"}, {2, "9"}, {10, "0"}}),
       {"line 7", " 0", "0", "0", "line 3"},
       CommType::kTelnet,
       9},
      {"RIP",
       Dropfile(11, {{1, "2"}, {2, "9"}, {10, "3"}}),
       {"line 7", " 0", "0", "0", "line 3"},
       CommType::kTelnet,
       9},
      {"no handle: the real name",
       Dropfile(11, {{1, "2"}, {2, "4"}, {6, "Ada Lovelace"}, {7, ""}}),
       {"Ada Lovelace", " 0", "0", "0", "line 3"},
       CommType::kTelnet,
       4},
      {"a blank handle: the real name",
       Dropfile(11, {{1, "2"}, {2, "4"}, {6, "Ada Lovelace"}, {7, "   "}}),
       {"Ada Lovelace", " 0", "0", "0", "line 3"},
       CommType::kTelnet,
       4},
      {"line ends LF only, more lines",
       "2\n12\n38400\nBoard\n5\nAda\nada\n100\n30\n1\n3\nextra\n",
       {"ada", " 1800", "1", "0", "38400"},
       CommType::kTelnet,
       12},
      {"an unknown comm type",
       Dropfile(11, {{1, "5"}}),
       {"line 7", " 0", "0", "0", "line 3"},
       CommType::kUnknown,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"DOOR32.SYS", "door32.sys"}) {
      TestDoor t;
      EXPECT_EQ(ReadAs(t, name, c.text), -1);
      ExpectFields(t.door.session, c.expected);
      EXPECT_EQ(t.door.session.commType, c.comm);
      EXPECT_EQ(t.door.session.commHandle, c.handle);
    }
  }
  // Fewer than eleven lines is a short dropfile, as for the others.
  TestDoor t;
  EXPECT_EQ(ReadAs(t, "DOOR32.SYS", Dropfile(10, {})), kExitError);
  EXPECT_NE(
      t.dir.Read("QUENTAR.ERR").find("reading DOOR32.SYS: 10 lines, 11 needed"),
      std::string::npos);
}

// The time left is counted down as a number, parsed once from the text the
// dropfile gave (or the text the minutes became).
TEST(ReadDropfile, TheTimeLeftIsParsedOnceBesideItsText) {
  struct Case {
    const char* name;
    size_t lines;
    std::map<size_t, std::string> values;
    double seconds;
  } cases[] = {{"DOOR.SYS", 20, {{18, " 2700 secs"}}, 2700},
               {"CHAIN.TXT", 20, {{16, "x"}}, 0},
               {"DORINFO1.DEF", 12, {{12, "12.5"}}, 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    EXPECT_EQ(ReadAs(t, c.name, Dropfile(c.lines, c.values)), -1);
    EXPECT_EQ(t.door.session.secondsLeftValue, c.seconds);
  }
}

// Only an exact "0" turns ANSI off and only an exact "1" is local, however
// odd the text a board passes on.
TEST(SessionFlags, AreParsedOnceBesideTheirText) {
  struct Case {
    const char* text;
    bool ansi;
    bool local;
  } cases[] = {
      {"0", false, false}, {"1", true, true},    {"", true, false},
      {" 0", true, false}, {"0 ", true, false},  {"00", true, false},
      {" 1", true, false}, {"1 ", true, false},  {"01", true, false},
      {"11", true, false}, {"2", true, false},   {"Y", true, false},
      {"-0", true, false}, {"0.0", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SessionInfo s;
    SetAnsiFlag(s, c.text);
    SetLocalFlag(s, c.text);
    EXPECT_EQ(s.ansi, c.ansi);
    EXPECT_EQ(s.local, c.local);
    EXPECT_EQ(s.ansiFlag, c.text);
    EXPECT_EQ(s.localFlag, c.text);
  }
  const SessionInfo fresh;  // no dropfile read yet: blank texts
  EXPECT_TRUE(fresh.ansi);
  EXPECT_FALSE(fresh.local);
}

// CHAIN.TXT and DORINFOn.DEF pass the board's ANSI text on as it is.
TEST(ReadDropfile, TheFlagsAreParsedBesideTheirText) {
  struct Case {
    const char* name;
    size_t lines;
    std::map<size_t, std::string> values;
    bool ansi;
    bool local;
  } cases[] = {
      {"CHAIN.TXT", 20, {{14, "0"}, {15, "0"}}, false, true},
      {"CHAIN.TXT", 20, {{14, "00"}, {15, "1"}}, true, false},
      {"CHAIN.TXT", 20, {{14, " 0"}, {15, " 1"}}, true, true},
      {"DORINFO1.DEF", 12, {{10, "0"}, {4, "COM0"}}, false, true},
      {"DORINFO1.DEF", 12, {{10, "0 "}, {4, "COM1"}}, true, false},
      {"DOOR.SYS", 20, {{1, "COM0:"}, {20, "NG"}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    EXPECT_EQ(ReadAs(t, c.name, Dropfile(c.lines, c.values)), -1);
    EXPECT_EQ(t.door.session.ansi, c.ansi);
    EXPECT_EQ(t.door.session.local, c.local);
  }
}

TEST(ReadDropfile, KeepsTheCallersNameAsCp437Bytes) {
  TestDoor t;
  // "RENÉ" as a board writes it: É is 0x90 in CP437.
  ReadAs(t, "DOOR.SYS", Dropfile(20, {{10, "REN\x90 DUBOIS"}}));
  EXPECT_EQ(t.door.session.callerName, "REN\x90 DUBOIS");
}

TEST(ReadDropfile, OpensThePathAsConfigured) {
  // The directory holds lower-case letters, so an upper-cased path would
  // name nothing; and of two spellings the configured one is read.
  TestDoor t;
  t.dir.Write("DOOR.SYS", Dropfile(20, {{10, "WRONG CALLER"}}));
  t.dir.Write("door.sys", Dropfile(20, {{10, "RIGHT CALLER"}}));
  t.door.config.dropfilePath = t.dir.File("door.sys");
  EXPECT_EQ(t.Run([&] {
    EXPECT_EQ(ReadDropfile(FileWorkOf(t.door), t.door.config.dropfilePath,
                           t.door.session),
              DropfileOutcome::kRead);
  }),
            -1);
  EXPECT_EQ(t.door.session.callerName, "RIGHT CALLER");
  EXPECT_EQ(t.door.config.dropfilePath, t.dir.File("door.sys"));
}

TEST(ReadDropfile, FindsAFileWrittenInAnotherCase) {
  TestDoor t;
  t.dir.Write("dorinfo1.def", Dropfile(12, {{7, "JOHN"}, {8, "SMITH"}}));
  t.door.config.dropfilePath = t.dir.File("DORINFO1.DEF");
  EXPECT_EQ(t.Run([&] {
    EXPECT_EQ(ReadDropfile(FileWorkOf(t.door), t.door.config.dropfilePath,
                           t.door.session),
              DropfileOutcome::kRead);
  }),
            -1);
  EXPECT_EQ(t.door.session.callerName, "JOHN SMITH");
}

// A PCBOARD.SYS record: blanks, with the fields the door reads.
std::string Pcboard(char graphics, const std::string& speed,
                    const std::string& name, unsigned char lo, unsigned char hi,
                    char port) {
  std::string r(128, ' ');
  r[11] = graphics;
  r.replace(18, speed.size(), speed);
  r.replace(84, name.size(), name);
  r[109] = static_cast<char>(lo);
  r[110] = static_cast<char>(hi);
  r[125] = port;
  return r;
}

TEST(ReadDropfile, PcboardSysIsReadByPosition) {
  std::string nulName = "JOHN SMITH" + std::string(15, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    Fields expected;
  } cases[] = {
      {"local with ANSI",
       Pcboard('Y', "9600 ", "JOHN SMITH", 0x3C, 0, '0'),
       {"JOHN SMITH", " 3600", "1", "1", "9600"}},
      {"remote without",
       Pcboard('N', "14400", "MARY JONES", 0x2D, 0, '1'),
       {"MARY JONES", " 2700", "0", "0", "14400"}},
      {"NUL padding",
       Pcboard('y', std::string("2400\0", 5), nulName, 0x10, 0x01, '2'),
       {"JOHN SMITH", " 16320", "0", "0", "2400"}},
      {"negative minutes",
       Pcboard('Y', "     ", "X", 0xFF, 0xFF, ' '),
       {"X", "-60", "1", "0", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    EXPECT_EQ(ReadAs(t, "PCBOARD.SYS", c.bytes), -1);
    ExpectFields(t.door.session, c.expected);
  }
}

TEST(ReadDropfile, AFileShorterThanItsReaderIsError62) {
  struct Case {
    const char* name;
    std::string text;
    const char* failure;  // what the log and the console say was wrong
  } cases[] = {
      {"CHAIN.TXT", Dropfile(19, {}), "19 lines, 20 needed"},
      {"DOOR.SYS", Dropfile(19, {}), "19 lines, 20 needed"},
      {"DORINFO1.DEF", Dropfile(11, {}), "11 lines, 12 needed"},
      {"CALLINFO.BBS", Dropfile(21, {}), "21 lines, 22 needed"},
      {"INFO.BBS", Dropfile(7, {}), "7 lines, 8 needed"},
      {"SFDOORS.DAT", Dropfile(9, {}), "9 lines, 10 needed"},
      {"PCBOARD.SYS", std::string(126, ' '), "126 bytes, 127 needed"},
      {"DOOR.SYS", "", "0 lines, 20 needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor t;
    EXPECT_EQ(ReadAs(t, c.name, c.text), kExitError);
    const std::string failure =
        std::string("reading ") + c.name + ": " + c.failure + "\r\n";
    ASSERT_EQ(t.console.notices.size(), 1u);
    EXPECT_EQ(t.console.notices[0],
              "\r\nUNEXPECTED ERROR: # 62 \r\n" + failure);
    EXPECT_EQ(t.dir.Read("QUENTAR.ERR"),
              "UNEXPECTED ERROR: # 62 \r\n"
              "Error occured while reading your dropfile!\r\n"
              "Make sure the dropfile exists, and in the location\r\n"
              "you set in the configuration file.\r\n" +
                  failure);
  }
}

TEST(IdentifyCaller, RefusesAMissingOrUnknownDropfile) {
  // After the refusal's own text, what was looked for (also on standard
  // error); DIR stands for the door's directory.
  struct Case {
    const char* path;
    bool write;
    const char* notice;
    std::string detail;
  } cases[] = {
      {"DOOR.SYS", false, "Your BBS dropfile is missing\r\n",
       "QUENTAR looked for the dropfile (configuration line 3) at "
       "DIR/DOOR.SYS: No such file or directory\r\n"},
      {"", false, "Your BBS dropfile is missing\r\n",
       "QUENTAR looked for the dropfile (configuration line 3) at an empty "
       "path\r\n"},
      {"DOORFILE.SR", true,
       "Your BBS dropfile type is not supported by this game.\r\n"
       "QUENTAR accepts CHAIN.TXT, DOOR.SYS, DORINFOx.DEF, CALLINFO.BBS,\r\n"
       "INFO.BBS, SFDOOR.DAT, and PCBOARD.SYS.\r\n",
       "QUENTAR reads DOOR32.SYS too.\r\n"
       "Configuration line 3 names DOORFILE.SR.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TestDoor t;
    if (c.write) t.dir.Write(c.path, Dropfile(20, {}));
    t.door.config.dropfilePath = c.path;
    t.door.visit.start.commandTail = "QUENTAR.CFG";
    EXPECT_EQ(t.Run([&] { IdentifyCaller(t.door); }), kExitRefused);
    std::string detail = c.detail;
    if (detail.find("DIR") != std::string::npos) {
      detail.replace(detail.find("DIR"), 3, t.dir.path());
    }
    EXPECT_EQ(t.console.notices, std::vector<std::string>{c.notice + detail});
    EXPECT_EQ(t.console.standardError,
              std::vector<std::string>{c.notice + detail});
    EXPECT_FALSE(t.dir.Has("QUENTAR.ERR"));
  }
}

// A board may run the door on the caller's own terminal (the console is the
// terminal of standard input). A refusal must not reach the caller there:
// for a remote caller on the board's driver the console stands aside first,
// and the notice goes to standard error, where the board's log keeps it.
TEST(IdentifyCaller, StandsAsideForACallerOnTheConsolesTerminal) {
  struct Case {
    const char* what;
    const char* useFossil;
    const char* line1;  // of a DOOR.SYS; nullptr for none
    int standAside;
    int status;
  } cases[] = {
      {"board's driver, dropfile missing", "Y", nullptr, 1, kExitRefused},
      {"board's driver, remote caller", "y", "COM1:", 1, -1},
      {"board's driver, local visit", "Y", "COM0:", 0, -1},
      {"serial line, dropfile missing", "N", nullptr, 0, kExitRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    t.console.isCallersTerminal = true;
    SetUseFossil(t.door.config, c.useFossil);
    t.door.config.dropfilePath = "DOOR.SYS";
    t.door.visit.start.commandTail = "QUENTAR.CFG";
    if (c.line1 != nullptr)
      t.dir.Write("DOOR.SYS", Dropfile(20, {{1, c.line1}}));
    EXPECT_EQ(t.Run([&] { IdentifyCaller(t.door); }), c.status);
    EXPECT_EQ(t.console.standAsideAsked, c.standAside);
    if (c.status == kExitRefused) {
      ASSERT_EQ(t.console.notices.size(), 1u);
      EXPECT_EQ(
          t.console.notices[0].rfind("Your BBS dropfile is missing\r\n", 0),
          0u);
      // Written to the terminal only when the console did not stand aside.
      EXPECT_EQ(t.console.out.empty(), c.standAside == 1);
    }
  }
}

// A local visit nobody can see would wait out the inactivity limit: with
// no terminal for the console it is refused at once, saying why. A
// DOOR32.SYS of comm type 0 with the caller's connection is no local visit.
TEST(IdentifyCaller, ALocalVisitWithoutATerminalIsRefusedAtOnce) {
  struct Case {
    const char* what;
    const char* tail;
    const char* dropfile;  // the name; DOOR.SYS of COM0:, or DOOR32.SYS
    bool terminal;
    bool connection;  // the DOOR32.SYS handle is a connected socket
    int status;
    const char* why;  // in the refusal, after "A local visit ("
  } cases[] = {
      {"/L without a terminal", "QUENTAR.CFG /L", "DOOR.SYS", false, false,
       kExitRefused, "with /L"},
      {"a local DOOR.SYS without a terminal", "QUENTAR.CFG", "DOOR.SYS", false,
       false, kExitRefused, "as the dropfile DOOR.SYS says"},
      {"a local DOOR.SYS on the console", "QUENTAR.CFG", "DOOR.SYS", true,
       false, -1, nullptr},
      {"comm type 0 with a connection", "QUENTAR.CFG", "DOOR32.SYS", false,
       true, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    t.console.present = c.terminal;
    t.console.lines.push_back("SYSOP");
    t.door.config.dropfilePath = c.dropfile;
    t.door.visit.start.commandTail = c.tail;
    t.dir.Write("DOOR.SYS", Dropfile(20, {{1, "COM0:"}, {10, "ADA"}}));
    t.dir.Write("DOOR32.SYS", Dropfile(11, {{1, "0"}, {2, "6"}, {7, "ADA"}}));
    if (c.connection) t.line.connectionFd = 6;
    EXPECT_EQ(t.Run([&] { IdentifyCaller(t.door); }), c.status);
    if (c.why == nullptr) {
      EXPECT_EQ(t.door.session.localFlag, c.connection ? "0" : "1");
      continue;
    }
    const std::string start = std::string("A local visit (") + c.why +
                              ") needs the sysop's terminal, and the door "
                              "has none";
    ASSERT_EQ(t.console.notices.size(), 1u);
    EXPECT_EQ(t.console.notices[0].rfind(start, 0), 0u) << t.console.notices[0];
  }
}

TEST(IdentifyCaller, LocalSwitchSkipsEvenAMissingDropfile) {
  TestDoor t;
  t.door.config.dropfilePath = "MISSING/DOOR.SYS";
  t.door.visit.start.commandTail = "QUENTAR.CFG /l";
  t.console.lines.push_back("SYSOP");
  t.console.Key("Y");  // "Use this name?" for a new player
  EXPECT_EQ(t.Run([&] { IdentifyCaller(t.door); }), -1);
  ExpectFields(t.door.session, {"SYSOP", "3600", "1", "1", "LOCAL"});
  EXPECT_TRUE(t.console.notices.empty());
}

TEST(ReadDropfile, WaitsForALockedDropfile) {
  TestDoor t;
  t.files.Fail("DOOR.SYS", kErrAccess, 2);
  EXPECT_EQ(ReadAs(t, "DOOR.SYS", Dropfile(20, {{10, "JOHN"}})), -1);
  EXPECT_EQ(t.door.session.callerName, "JOHN");
  EXPECT_NEAR(t.clock.slept, 0.1, 1e-9);
}

TEST(MinutesToSeconds, WritesTheBlankInPlaceOfTheSign) {
  struct Case {
    const char* minutes;
    const char* seconds;
  } cases[] = {{"45", " 2700"},  {"12.5", " 750"}, {"none", " 0"},
               {" 1 0", " 600"}, {"-2", "-120"},   {"12.51", " 750.6"}};
  for (const Case& c : cases) {
    EXPECT_EQ(MinutesToSeconds(c.minutes), c.seconds) << c.minutes;
  }
}

}  // namespace
}  // namespace quentar::test
