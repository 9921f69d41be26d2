#include "platform/posix/accounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

// A passwd file as a system might have it: a comment, the NIS
// compatibility lines, a duplicate, broken lines and a last line without
// its end.
const char kPasswd[] =
    "# local accounts\n"
    "root:x:0:0:root:/root:/bin/bash\n"
    "+nisuser:x:1500:1500::/home/nisuser:/bin/sh\n"
    "-blocked:x:1501:1501::/:/bin/false\n"
    "bbs:x:1000:1000:The board,,,:/home/bbs:/bin/bash\n"
    "bbs2:x:1000:1000:the same number again:/home/bbs2:/bin/sh\n"
    ":x:1600:1600:no name:/:/bin/false\n"
    "short:x\n"
    "\n"
    "spaced:x: 1700:1700::/:/bin/sh\n"
    "signed:x:+1701:1701::/:/bin/sh\n"
    "huge:x:99999999999999999999999:1702::/:/bin/sh\n"
    "padded:x:0042:42::/:/bin/sh\n"
    "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
    "last:x:4294967294:4294967294::/:/bin/sh";

const char kGroup[] =
    "root:x:0:\n"
    "dialout:x:20:bbs\n"
    "bbs:x:1000:\n"
    "nogroup:x:65534";

TEST(AccountNames, TheNameForANumberOrTheNumberItself) {
  TempDir dir;
  dir.Write("passwd", kPasswd);
  dir.Write("group", kGroup);
  struct Case {
    const char* file;
    unsigned long number;
    std::string name;
  } cases[] = {
      {"passwd", 0, "root"},
      {"passwd", 1000, "bbs"},  // the first of two lines with the number
      {"passwd", 65534, "nobody"},
      {"passwd", 4294967294UL, "last"},  // the last line, without its end
      {"passwd", 42, "padded"},          // leading zeros are the same number
      {"passwd", 1500, "1500"},          // NIS lines are no accounts here
      {"passwd", 1501, "1501"},
      {"passwd", 1600, "1600"},  // no name
      {"passwd", 1700, "1700"},  // not a decimal number
      {"passwd", 1701, "1701"},
      {"passwd", 1702, "1702"},  // a gid is no uid
      {"passwd", 12345, "12345"},
      {"group", 0, "root"},
      {"group", 20, "dialout"},
      {"group", 1000, "bbs"},
      {"group", 65534, "nogroup"},
      {"group", 1001, "1001"},
      {"missing", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.number));
    EXPECT_EQ(AccountName(dir.File(c.file), c.number), c.name);
  }
}

TEST(AccountNames, LongLinesAndReadsAcrossTheBuffer) {
  TempDir dir;
  // A group with members enough to cross several reads, then the group
  // looked for; and a line whose number field only the cut would end.
  std::string members(3 * kAccountLineBytes, 'm');
  std::string longName(kAccountLineBytes - 5, 'n');
  dir.Write("group", "crowd:x:100:" + members + "\n" + longName +
                         ":x:12345678\n" + "after:x:101:\n");
  EXPECT_EQ(AccountName(dir.File("group"), 100), "crowd");
  EXPECT_EQ(AccountName(dir.File("group"), 101), "after");
  // Only "...:x:12" of the second line is kept: it is no account 12.
  EXPECT_EQ(AccountName(dir.File("group"), 12), "12");
  EXPECT_EQ(AccountName(dir.File("group"), 12345678), "12345678");
}

TEST(AccountNames, OnlyARegularFileIsRead) {
  TempDir dir;
  // A FIFO without a writer would hold an open that waits.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(AccountName(dir.File("fifo"), 0), "0");
  EXPECT_EQ(AccountName(dir.path(), 0), "0");
}

}  // namespace
}  // namespace quentar::test
