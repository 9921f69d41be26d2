/*
 * Checks how the door finds, reads and vets its configuration, from single parsing functions up to
 * the whole start-up step. The parser tests call the functions directly on altered copies of one
 * working set of lines. The ReadConfig tests build a TestDoor, write files into its directory, set
 * the command tail and make the call through Run, which gives -1 when ReadConfig accepts the
 * configuration and an exit status when the door refuses or fails. Files, links and the tail must
 * be in place before Run. Afterwards the door's config, the console's notices and the files left
 * on disk show what happened.
 */
#include "session/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "session/errors.h"
#include "session/serial/setup.h"
#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

// Twelve lines of a working configuration.
const std::vector<std::string> kLines = {"The Dragon's Lair BBS",
                                         "unused two",
                                         "/bbs/node1/door.sys",
                                         "/bbs/gfiles/qhigh.ans",
                                         "/bbs/gfiles/qhigh.asc",
                                         "5",
                                         "1",
                                         "0",
                                         "Y",
                                         "N",
                                         "unused eleven",
                                         "30"};

// The end follows the last line too, so twelve lines give twelve line ends and an empty line still
// leaves its mark in the text. A test that wants the last line open has to cut the end off itself.
std::string Join(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& l : lines) text += l + end;
  return text;
}

// Both functions get the same whole tail and must agree on where the path stops: after leading
// blanks it runs to the next blank or CR, and the switch counts only beyond it. In "Q.CFG NODE1/L"
// the path ends at the blank and the /L in the rest counts; in "/usr/local/q.cfg" the "/l" is part
// of the path and does not. CR ends the search as well, so "Q.CFG\r/L" is not local.
TEST(CommandTail, GivesThePathAndTheLocalSwitch) {
  struct Case {
    const char* tail;
    const char* path;
    bool local;
  } cases[] = {
      {"", "", false},
      {"   ", "", false},
      {"QUENTAR.CFG", "QUENTAR.CFG", false},
      {"  QUENTAR.CFG /L", "QUENTAR.CFG", true},
      {"quentar.cfg /l", "quentar.cfg", true},  // as typed; /l counts
      {"Board.Cfg", "Board.Cfg", false},
      {"/L", "/L", false},            // /L alone is the path
      {"my board.cfg", "my", false},  // a blank ends the path
      {"Q.CFG\r/L", "Q.CFG", false},  // the tail ends at CR
      {"Q.CFG /L\r", "Q.CFG", true},
      {"Q.CFG NODE1/L", "Q.CFG", true},  // anywhere after the path
      {"/usr/local/q.cfg", "/usr/local/q.cfg", false},  // not inside the path
      {"/usr/local/q.cfg /L", "/usr/local/q.cfg", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigPathFromTail(c.tail), c.path) << '"' << c.tail << '"';
    EXPECT_EQ(LocalSwitchInTail(c.tail), c.local) << '"' << c.tail << '"';
  }
}

// Fields are filled by position with no trimming or unquoting. The emptied second line must not
// pull the later ones up by one, and the thirteenth line must change nothing.
TEST(ParseConfig, TakesEachLineWholeAsText) {
  std::vector<std::string> lines = kLines;
  lines[0] = "  Spaced, \"quoted\" name  ";
  lines[1] = "";
  lines.push_back("a thirteenth line");
  Config config;
  ParseConfig(lines, config);
  EXPECT_EQ(config.bbsName, "  Spaced, \"quoted\" name  ");
  EXPECT_EQ(config.line2, "");
  EXPECT_EQ(config.dropfilePath, "/bbs/node1/door.sys");
  EXPECT_EQ(config.ansiBulletinPath, "/bbs/gfiles/qhigh.ans");
  EXPECT_EQ(config.plainBulletinPath, "/bbs/gfiles/qhigh.asc");
  EXPECT_EQ(config.playsPerDay, "5");
  EXPECT_EQ(config.portSetting, "1");
  EXPECT_EQ(config.portIrq, "0");
  EXPECT_EQ(config.useFossil, "Y");
  EXPECT_EQ(config.hardwareFlow, "N");
  EXPECT_EQ(config.line11, "unused eleven");
  EXPECT_EQ(config.purgeDays, 30);
}

TEST(ParseConfig, ReadsPurgeDaysAsANumber) {
  struct Case {
    const char* line12;
    float days;
  } cases[] = {{"30", 30}, {"none", 0},   {" 45 days", 45},
               {"", 0},    {"7.5", 7.5f}, {"-1", -1}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = kLines;
    lines[11] = c.line12;
    Config config;
    ParseConfig(lines, config);
    EXPECT_EQ(config.purgeDays, c.days) << c.line12;
  }
}

// The daily limit is compared as a number and shown as the sysop wrote it.
TEST(ParseConfig, KeepsThePlaysPerDayTextBesideItsNumber) {
  // Blanks inside the number are passed over as well: " 1 0 " gives the limit 10, while
  // playsPerDay still holds all five characters. "3 a day" stops at the "a" and gives 3.
  struct Case {
    const char* line6;
    double limit;
  } cases[] = {{"5", 5}, {" 1 0 ", 10}, {"3 a day", 3}, {"none", 0}, {"", 0}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = kLines;
    lines[5] = c.line6;
    Config config;
    ParseConfig(lines, config);
    EXPECT_EQ(config.playsPerDay, c.line6);
    EXPECT_EQ(config.playsPerDayLimit, c.limit) << c.line6;
  }
}

TEST(ParseConfig, SwitchesTakeOnlyTheSingleLetter) {
  struct Case {
    const char* line9;
    const char* line10;
    int flow;
    bool boardDriver;
  } cases[] = {{"Y", "y", 2, true},
               {"yes", "yes", 1, false},
               {"y", "Y ", 1, true},
               {"N", "Y", 2, false}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = kLines;
    lines[8] = c.line9;
    lines[9] = c.line10;
    Config config;
    ParseConfig(lines, config);
    EXPECT_EQ(config.useFossil, c.line9);  // kept exactly: "yes" is not "Y"
    EXPECT_EQ(config.boardDriver, c.boardDriver) << c.line9;
    EXPECT_EQ(FlowControlFor(config), c.flow) << c.line10;
  }
}

TEST(ReadConfig, ReadsTwelveLinesWhateverTheLineEnds) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"CR LF", Join(kLines, "\r\n")},
      {"LF", Join(kLines, "\n")},
      {"CR", Join(kLines, "\r")},
      {"last line without an end",
       Join(kLines, "\r\n").substr(0, Join(kLines, "\r\n").size() - 2)},
      {"more than twelve", Join(kLines, "\r\n") + "13\r\nfourteen\r\n"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    // The tail gives a bare name, which the door looks up in the test's own directory, the place
    // Write put the file.
    t.dir.Write("QUENTAR.CFG", c.text);
    t.door.visit.start.commandTail = "QUENTAR.CFG";
    EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), -1) << c.name;
    EXPECT_EQ(t.door.config.bbsName, kLines[0]) << c.name;
    // The late lines show whether the splitting slipped. If CR LF counted as two line ends, an
    // empty line would follow each real one and the eleventh line read would be "5", the sixth of
    // kLines.
    EXPECT_EQ(t.door.config.line11, kLines[10]) << c.name;
    EXPECT_EQ(t.door.config.purgeDays, 30) << c.name;
    EXPECT_TRUE(t.console.notices.empty()) << c.name;
  }
}

// A reader that skipped empty lines would find nine here and fail for want of twelve. The last
// line is empty too: it exists only through its own CR LF, and its purge days become 0.
TEST(ReadConfig, EmptyLinesAreValues) {
  TestDoor t;
  std::vector<std::string> lines = kLines;
  lines[1] = "";
  lines[10] = "";
  lines[11] = "";
  t.dir.Write("Q.CFG", Join(lines, "\r\n"));
  t.door.visit.start.commandTail = "Q.CFG";
  EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), -1);
  EXPECT_EQ(t.door.config.dropfilePath, kLines[2]);
  EXPECT_EQ(t.door.config.purgeDays, 0);
}

TEST(ReadConfig, UsesThePathAsTyped) {
  // Two files that differ only in case: the one typed is read.
  TestDoor t;
  // Were the tail changed to upper case before the open, BOARD.CFG would be found without any
  // error and only the board's name would give it away.
  std::vector<std::string> other = kLines;
  other[0] = "WRONG BOARD";
  t.dir.Write("BOARD.CFG", Join(other, "\r\n"));
  t.dir.Write("board.cfg", Join(kLines, "\r\n"));
  t.door.visit.start.commandTail = "board.cfg /l";
  EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), -1);
  EXPECT_EQ(t.door.config.bbsName, kLines[0]);
}

TEST(ReadConfig, RefusesWithoutAFileAndWritesNoLog) {
  // After the refusal's own text, where the file was looked for and why it
  // is not there (also on standard error), or how to start the door.
  const std::string help =
      "Run quentar --help to see how a board starts the door.\r\n";
  // DIR stands for the test's directory, whose path is not known until the door is built. /L is an
  // absolute path, so its message carries no DIR. The tail with blanks and a CR must count as
  // empty, just like "".
  struct Case {
    const char* tail;
    const char* notice;
    std::string detail;
  } cases[] = {
      {"", "You must specify a configuration file!\r\n", help},
      {"   \r", "You must specify a configuration file!\r\n", help},
      {"/L", "Your configuration file does not exist!\r\n",
       "QUENTAR looked for it at /L: No such file or directory\r\n"},
      {"MISSING.CFG /L", "Your configuration file does not exist!\r\n",
       "QUENTAR looked for it at DIR/MISSING.CFG: No such file or "
       "directory\r\n"},
      {"my board.cfg", "Your configuration file does not exist!\r\n",
       "QUENTAR looked for it at DIR/my: No such file or directory\r\n"},
      {"sub", "Your configuration file does not exist!\r\n",
       "QUENTAR looked for it at DIR/sub: a directory, not a file\r\n"},
  };
  for (const Case& c : cases) {
    TestDoor t;
    // The file with the blank in its name really exists, so the refusal for "my board.cfg" comes
    // from the path being cut to "my" and not from a file that was never there.
    t.dir.Write("my board.cfg", Join(kLines, "\r\n"));
    // An assertion, because without the directory the "sub" case would meet a missing file and
    // fail with a misleading message.
    ASSERT_EQ(mkdir(t.dir.File("sub").c_str(), 0755), 0);
    t.door.visit.start.commandTail = c.tail;
    EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), kExitRefused) << c.tail;
    std::string detail = c.detail;
    // Searching with the slash but replacing three characters keeps the slash: DIR/my becomes the
    // directory's path followed by /my.
    if (detail.find("DIR/") != std::string::npos) {
      detail.replace(detail.find("DIR"), 3, t.dir.path());
    }
    // Every line of the refusal on the screen and in the board's log alike.
    EXPECT_EQ(t.console.notices, std::vector<std::string>{c.notice + detail});
    // Comparing whole vectors also fixes the number of writes: the refusal and its detail go out
    // as one text, once to the console and once to standard error.
    EXPECT_EQ(t.console.standardError,
              std::vector<std::string>{c.notice + detail});
    EXPECT_EQ(t.door.visit.notices.lastNotice, c.notice + detail);
    // A refusal is the sysop's setup at fault and leaves no error log, unlike the error 62 of a
    // short file.
    EXPECT_FALSE(t.dir.Has("QUENTAR.ERR"));
    EXPECT_TRUE(t.console.closed);
  }
}

// A file that exists but is too short ends in kExitError, not in a refusal. The console gets the
// error number and the line count, while the log also holds the advice on how to set the file up.
TEST(ReadConfig, ElevenLinesEndWithError62) {
  TestDoor t;
  std::vector<std::string> lines(kLines.begin(), kLines.end() - 1);
  t.dir.Write("QUENTAR.CFG", Join(lines, "\r\n"));
  t.door.visit.start.commandTail = "QUENTAR.CFG";
  EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), kExitError);
  // The size is asserted first because the next check reads element 0, which an empty vector does
  // not have.
  ASSERT_EQ(t.console.notices.size(), 1u);
  EXPECT_EQ(t.console.notices[0],
            "\r\nUNEXPECTED ERROR: # 62 \r\n"
            "reading QUENTAR.CFG: 11 lines, 12 needed\r\n");
  EXPECT_EQ(t.dir.Read("QUENTAR.ERR"),
            "UNEXPECTED ERROR: # 62 \r\n"
            "Error occured while reading your config file!\r\n"
            "Make sure your config file has 12 lines (at least) and\r\n"
            "it is setup properly.\r\n"
            "reading QUENTAR.CFG: 11 lines, 12 needed\r\n");
  // The error text belongs on the console and in the log; nothing of it may be sent down the
  // caller's line.
  EXPECT_EQ(t.line.out, "");
}

// The one reader every caller words its messages from: the lines it has,
// and which failure, for a whole, a short, an empty and a missing file.
TEST(ReadConfigLines, GivesTheLinesOrWhatFailed) {
  const std::vector<std::string> eleven(kLines.begin(), kLines.end() - 1);
  // Code 0 is success. A null message means that the text is left unchecked, as for the missing
  // file, where only the code and the empty result matter.
  struct Case {
    const char* name;
    const char* file;  // written unless null
    std::string text;
    ErrorCode code;
    size_t lines;
    const char* message;
  } cases[] = {
      {"thirteen lines", "Q.CFG", Join(kLines, "\n") + "13\n", 0, 12, ""},
      {"eleven lines", "Q.CFG", Join(eleven, "\r\n"), kErrPastEnd, 11,
       "reading Q.CFG: 11 lines, 12 needed"},
      {"empty", "Q.CFG", "", kErrPastEnd, 0,
       "reading Q.CFG: 0 lines, 12 needed"},
      {"missing", nullptr, "", kErrFileNotFound, 0, nullptr},
  };
  for (const Case& c : cases) {
    TestDoor t;
    if (c.file != nullptr) t.dir.Write(c.file, c.text);
    // The vector starts with a stale entry so that a reader that appends without clearing shows
    // up: the missing file would then leave 1 line instead of 0, and the long file 13 instead of
    // 12.
    std::vector<std::string> lines = {"left from before"};
    const Status read = ReadConfigLines(t.files, "Q.CFG", lines);
    EXPECT_EQ(read.code(), c.code) << c.name;
    EXPECT_EQ(lines.size(), c.lines) << c.name;
    if (c.message != nullptr) {
      EXPECT_EQ(read.message(), c.message) << c.name;
    }
    if (c.lines == 12) {
      EXPECT_EQ(lines, kLines) << c.name;
    }
  }
}

// One slip in the configuration must not turn a file of the door into a
// bulletin: such a path is refused at start-up and nothing is written.
TEST(ReadConfig, RefusesABulletinPathThatIsOneOfTheDoorsFiles) {
  // A clash is found by name without regard to case, through "./" and through a link. For
  // "quentar.usr" no file of that spelling is written, so the name alone has to be enough.
  struct Case {
    const char* what;
    size_t line;  // 4 or 5
    std::string path;
    std::string notice;
  } cases[] = {
      {"the user file", 4, "QUENTAR.USR",
       "The ANSI bulletin (line 4) QUENTAR.USR is the user file "
       "QUENTAR.USR!\r\n"},
      {"the user file in another case", 5, "quentar.usr",
       "The plain bulletin (line 5) quentar.usr is the user file "
       "QUENTAR.USR!\r\n"},
      {"the error log through ./", 4, "./QUENTAR.ERR",
       "The ANSI bulletin (line 4) ./QUENTAR.ERR is the error log "
       "QUENTAR.ERR!\r\n"},
      {"the configuration", 5, "QUENTAR.CFG",
       "The plain bulletin (line 5) QUENTAR.CFG is the configuration file "
       "QUENTAR.CFG!\r\n"},
      {"the dropfile", 4, "DOOR.SYS",
       "The ANSI bulletin (line 4) DOOR.SYS is the dropfile DOOR.SYS!\r\n"},
      {"a link to the user file", 4, "LINKED.ANS",
       "The ANSI bulletin (line 4) LINKED.ANS is the user file "
       "QUENTAR.USR!\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    std::vector<std::string> lines = kLines;
    lines[2] = "DOOR.SYS";
    lines[3] = "HIGH.ANS";
    lines[4] = "HIGH.ASC";
    lines[c.line - 1] = c.path;
    t.dir.Write("QUENTAR.CFG", Join(lines, "\r\n"));
    t.dir.Write("QUENTAR.USR", "players");
    t.dir.Write("QUENTAR.ERR", "an old log");
    t.dir.Write("DOOR.SYS", "a dropfile");
    // The target is relative, and the system resolves it from the directory that holds the link,
    // so it reaches the QUENTAR.USR written above.
    ASSERT_EQ(symlink("QUENTAR.USR", t.dir.File("LINKED.ANS").c_str()), 0);
    t.door.visit.start.commandTail = "QUENTAR.CFG";
    EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), kExitRefused);
    ASSERT_EQ(t.console.notices.size(), 1u);
    EXPECT_EQ(t.console.notices[0],
              c.notice + "Give each bulletin a file of its own.\r\n");
    // Both files must keep their bytes. The log is checked as well because a refusal that wrote to
    // it would damage the very file that the second bulletin case names.
    EXPECT_EQ(t.dir.Read("QUENTAR.USR"), "players");
    EXPECT_EQ(t.dir.Read("QUENTAR.ERR"), "an old log");
  }
  // Paths of their own are fine, existing or not.
  TestDoor t;
  // One bulletin exists already, while the other lies in a directory that was never made. Neither
  // is a reason to refuse.
  std::vector<std::string> lines = kLines;
  lines[3] = "HIGH.ANS";
  lines[4] = "text/HIGH.ASC";
  t.dir.Write("QUENTAR.CFG", Join(lines, "\r\n"));
  t.dir.Write("HIGH.ANS", "an old bulletin");
  t.door.visit.start.commandTail = "QUENTAR.CFG";
  EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), -1);
}

// The visit log is one of the door's files too: a log that is a link to
// another of them, or a bulletin that is the other bulletin, is refused.
TEST(ReadConfig, RefusesALogOrABulletinThatNamesAnotherOfTheDoorsFiles) {
  struct Case {
    const char* what;
    std::string logLink;  // QUENTAR.LOG a link to this; empty: no log
    std::string plain;    // line 5
    std::string notice;
    // The dangling link case turns this off: with neither QUENTAR.USR nor quentar.usr on disk, the
    // clash can only come from the name the link points to, compared without regard to case. In
    // the last case the bulletins do not exist either, and "HIGH.ANS" and "./HIGH.ANS" must still
    // count as one.
    bool players = true;  // QUENTAR.USR there
  } cases[] = {
      {"the log a link to the user file", "QUENTAR.USR", "HIGH.ASC",
       "The visit log QUENTAR.LOG is the user file QUENTAR.USR!\r\n"
       "Give the visit log a file of its own.\r\n"},
      {"the log a link to the configuration", "QUENTAR.CFG", "HIGH.ASC",
       "The visit log QUENTAR.LOG is the configuration file QUENTAR.CFG!\r\n"
       "Give the visit log a file of its own.\r\n"},
      {"the log a dangling link to the user file", "quentar.usr", "HIGH.ASC",
       "The visit log QUENTAR.LOG is the user file QUENTAR.USR!\r\n"
       "Give the visit log a file of its own.\r\n",
       false},
      {"both bulletins one file", "", "./HIGH.ANS",
       "The ANSI bulletin (line 4) HIGH.ANS is the plain bulletin (line 5) "
       "./HIGH.ANS!\r\nGive each bulletin a file of its own.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoor t;
    std::vector<std::string> lines = kLines;
    lines[3] = "HIGH.ANS";
    lines[4] = c.plain;
    t.dir.Write("QUENTAR.CFG", Join(lines, "\r\n"));
    if (c.players) t.dir.Write("QUENTAR.USR", "players");
    if (!c.logLink.empty()) {
      ASSERT_EQ(symlink(c.logLink.c_str(), t.dir.File("QUENTAR.LOG").c_str()),
                0);
    }
    t.door.visit.start.commandTail = "QUENTAR.CFG";
    EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), kExitRefused);
    EXPECT_EQ(t.console.notices, std::vector<std::string>{c.notice});
  }
}

// Another node replacing both bulletins between two looks can make the new
// plain one take the number the old ANSI one just freed: the clash is gone
// at a second look, and the visit goes on.
TEST(ReadConfig, TwoFilesThatLookLikeOneForAMomentAreLookedAtAgain) {
  // Stands in for the disk and gives the plain bulletin the identity of the ANSI one until two
  // looks have been counted. The count advances only for HIGH.ASC, so looks at the door's other
  // files do not use it up.
  struct Reused : FailingFiles {
    using FailingFiles::FailingFiles;
    FileIdentity Identify(const std::string& path) override {
      FileIdentity id = FailingFiles::Identify(path);
      if (looks < 2 && path == "HIGH.ASC") {
        id = FailingFiles::Identify("HIGH.ANS");  // the number reused
      }
      if (path == "HIGH.ASC") ++looks;
      return id;
    }
    int looks = 0;
  };
  for (int clashingLooks : {1, 2}) {
    SCOPED_TRACE(clashingLooks);
    TestDoor t;
    Reused reused(t.realFiles);
    // Starting the count at 1 leaves one false answer: the first look clashes, the second sees the
    // file's own identity and the visit goes on. Starting at 0 makes both looks clash, which ends
    // in a refusal.
    reused.looks = 2 - clashingLooks;
    t.door.io.files = &reused;
    std::vector<std::string> lines = kLines;
    lines[3] = "HIGH.ANS";
    lines[4] = "HIGH.ASC";
    t.dir.Write("QUENTAR.CFG", Join(lines, "\r\n"));
    t.dir.Write("HIGH.ANS", "one bulletin");
    t.dir.Write("HIGH.ASC", "the other");
    t.door.visit.start.commandTail = "QUENTAR.CFG";
    // Once is a moment; a clash at both looks stands.
    EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }),
              clashingLooks == 1 ? -1 : kExitRefused);
  }
}

// Each of the door's paths is asked of the disk once, however many pairs
// are compared.
TEST(ReadConfig, TheDoorsFilesAreEachLookedAtOnce) {
  // Passes the calls through unchanged and counts them, by path for Identify and in total for
  // SameFile.
  struct Counting : FailingFiles {
    using FailingFiles::FailingFiles;
    FileIdentity Identify(const std::string& path) override {
      ++identified[path];
      return FailingFiles::Identify(path);
    }
    bool SameFile(const std::string& a, const std::string& b) override {
      ++pairs;
      return FailingFiles::SameFile(a, b);
    }
    std::map<std::string, int> identified;
    int pairs = 0;
  };
  TestDoor t;
  Counting counting(t.realFiles);
  t.door.io.files = &counting;
  std::vector<std::string> lines = kLines;
  lines[2] = "DOOR.SYS";
  lines[3] = "HIGH.ANS";
  lines[4] = "HIGH.ASC";
  t.dir.Write("QUENTAR.CFG", Join(lines, "\r\n"));
  t.door.visit.start.commandTail = "QUENTAR.CFG";
  EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), -1);
  // The comparison has to work on identities already fetched. Asking SameFile for eight paths
  // would mean up to 28 questions, one for each pair.
  EXPECT_EQ(counting.pairs, 0);
  // Comparing the whole map catches a path looked at twice, one left out and one too many. A new
  // file of the door that joins the check has to be added here. No names clash, so no second look
  // raises a count.
  EXPECT_EQ(counting.identified,
            (std::map<std::string, int>{{"HIGH.ANS", 1},
                                        {"HIGH.ASC", 1},
                                        {"QUENTAR.LOG", 1},
                                        {"QUENTAR.USR", 1},
                                        {"QUENTAR.ERR", 1},
                                        {"QUENTAR.CFG", 1},
                                        {"DOOR.SYS", 1},
                                        {"PLAYER.DOC", 1}}));
}

TEST(ReadConfig, RetriesALockedFileThenReadsIt) {
  TestDoor t;
  t.dir.Write("QUENTAR.CFG", Join(kLines, "\r\n"));
  t.door.visit.start.commandTail = "QUENTAR.CFG";
  // The first three attempts fail as if another program held the file; the fourth reaches the real
  // one.
  t.files.Fail("QUENTAR.CFG", kErrPermission, 3);
  EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), -1);
  EXPECT_EQ(t.files.failures, 3);
  // Three waits of 0.05 on the test's clock. The tolerance allows for rounding in the sum.
  EXPECT_NEAR(t.clock.slept, 0.15, 1e-9);
  EXPECT_EQ(t.door.config.bbsName, kLines[0]);
}

TEST(ReadConfig, AnUnreadableFileIsFatal) {
  TestDoor t;
  t.dir.Write("QUENTAR.CFG", Join(kLines, "\r\n"));
  t.door.visit.start.commandTail = "QUENTAR.CFG";
  // Only one failure is set up, so a second attempt would succeed. Ending in kExitError therefore
  // shows that this error is not retried, unlike the permission error above.
  t.files.Fail("QUENTAR.CFG", kErrDeviceIo, 1);
  EXPECT_EQ(t.Run([&] { ReadConfig(t.door); }), kExitError);
  EXPECT_EQ(t.dir.Read("QUENTAR.ERR"),
            ErrorLogText(Handler::kConfig, 57,
                         "reading QUENTAR.CFG: injected error 57"));
}

}  // namespace
}  // namespace quentar::test
