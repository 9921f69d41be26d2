// The door's own reading of the local time zone: TZif files built here
// (before, between and after their transitions, the footer's rules, and
// the damaged files and other paths that must give nothing), the calendar
// fields of a moment, and every zone file of the machine against the C
// library.
#include "platform/posix/local_zone.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/calendar.h"
#include "tests/support/fakes.h"

namespace quentar::test {
namespace {

// Reads the date as UTC through timegm, so the result doesn't depend on TZ, which the last test
// changes as it goes.
std::time_t Utc(int year, int month, int day, int h = 0, int m = 0, int s = 0) {
  std::tm t = Calendar(year, month, day, h, m, s);
  return timegm(&t);
}

// Big-endian, as TZif stores its numbers: the shifts run 24, 16, 8, 0, so 12345 (0x3039) becomes
// the bytes 00 00 30 39.
void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((v >> shift) & 0xff);
  }
}

// The high half goes first. The cast to unsigned keeps the two's complement bits, so -1 becomes
// eight 0xff bytes and times before 1970 survive.
void Put64(std::string& out, int64_t v) {
  Put32(out, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  Put32(out, static_cast<uint32_t>(v));
}

// A TZif file: the header, a version 1 block, the 64-bit block and the
// footer. The version 1 block is a decoy (one type of +12345 seconds), so
// that a reader of it would give wrong offsets; version 0 writes the real
// data as a version 1 file alone.
struct ZoneFile {
  // `offset` is in seconds east of UTC; `name` is a byte position in `names`, not a count of
  // names. With the default names 0 is LMT, 4 is STD and 8 is DST.
  struct Type {
    int32_t offset;
    unsigned char daylight;
    unsigned char name;
  };
  char version = '2';
  std::vector<int64_t> times;
  // Parallel to `times`: entry i is the type in force from times[i] on. The header counts only
  // `times`, so a change to one list needs the same change to the other.
  std::vector<unsigned char> indices;
  std::vector<Type> types;
  // The length is given because the literal holds NULs; without it the string would end after
  // "LMT". 12 leaves out the literal's own terminator.
  std::string names{"LMT\0STD\0DST\0", 12};
  uint32_t leaps = 0;
  std::string footer;

  // Writes 44 bytes: 4 of magic, the version, 15 reserved and six counts of 4 bytes. `types` goes
  // out three times, since both indicator counts are set equal to the type count.
  static void Header(std::string& out, char version, uint32_t types,
                     uint32_t times, uint32_t chars, uint32_t leaps) {
    out += "TZif";
    out += version;
    out += std::string(15, '\0');
    for (uint32_t count : {types, types, leaps, times, types, chars}) {
      Put32(out, count);
    }
  }

  // Writes the arrays in the order the format fixes, with nothing between them. `timeBytes` is 4
  // or 8 and sets the width of the transition times and of the leap second times alike.
  void Block(std::string& out, int timeBytes) const {
    for (int64_t t : times) {
      if (timeBytes == 8) {
        Put64(out, t);
      } else {
        // Keeps the low 32 bits only. The 1883 transition of Northern() lies before 1901 and
        // doesn't fit, which does no harm here: a version 1 file is expected to be refused
        // whatever its times are.
        Put32(out, static_cast<uint32_t>(t));
      }
    }
    for (unsigned char i : indices) out += static_cast<char>(i);
    for (const Type& type : types) {
      Put32(out, static_cast<uint32_t>(type.offset));
      out += static_cast<char>(type.daylight);
      out += static_cast<char>(type.name);
    }
    out += names;
    // Each leap record is a time, here zero, and a running correction of 1, 2 and so on. They are
    // written in full so that the block's size agrees with the header's count.
    for (uint32_t i = 0; i < leaps; ++i) {
      out += std::string(static_cast<size_t>(timeBytes), '\0');
      Put32(out, i + 1);
    }
    out += std::string(types.size() * 2, '\0');  // standard/wall, UT/local
  }

  std::string Bytes() const {
    std::string out;
    const auto typeCount = static_cast<uint32_t>(types.size());
    const auto timeCount = static_cast<uint32_t>(times.size());
    const auto charCount = static_cast<uint32_t>(names.size());
    if (version == '\0') {
      Header(out, version, typeCount, timeCount, charCount, leaps);
      Block(out, 4);
      return out;
    }
    // The decoy's counts say one type, no transitions, 4 name bytes and no leap seconds. Its block
    // is thus 12 bytes: 4 of offset, 2 for the daylight flag and name position, 4 for "LMT" with
    // its NUL, and 2 indicators. kCounts depends on this size.
    Header(out, version, 1, 0, 4, 0);
    Put32(out, 12345);
    out += std::string("\0\0LMT\0\0\0", 8);
    Header(out, version, typeCount, timeCount, charCount, leaps);
    Block(out, 8);
    return out + "\n" + footer + "\n";
  }
};

// Where the counts of the 64-bit header are (after the decoy block).
constexpr size_t kCounts = 44 + 12 + 20;
// In the order Header() writes the counts, as the value is used as an index: kTimes is 3, so its
// count is at 76 + 4 * 3 = 88.
enum Count { kUtLocal, kStandardWall, kLeaps, kTimes, kTypes, kChars };

// Changes the count and leaves the data as it was, so header and block disagree. It needs bytes
// laid out with the decoy block in front, not those of a version 1 file.
void SetCount(std::string& bytes, Count which, uint32_t value) {
  std::string word;
  Put32(word, value);
  bytes.replace(kCounts + 4 * static_cast<size_t>(which), 4, word);
}

// Local mean time, then standard time from 1883 (type 2) with one summer
// of daylight time in 2010 (type 1), then the footer.
ZoneFile Northern(const std::string& footer) {
  ZoneFile zone;
  // Type 0 is local mean time, -(4:56:02) = -17762 seconds. No transition leads to it, so an
  // answer of -17762 can only come from the rule for moments before the first transition.
  zone.types = {{-17762, 0, 0}, {-14400, 1, 8}, {-18000, 0, 4}};
  // The two changes of 2010 are at 02:00 on the local clock: 07:00 UTC at five hours west, and
  // 06:00 UTC at four hours west.
  zone.times = {Utc(1883, 11, 18, 17), Utc(2010, 3, 14, 7),
                Utc(2010, 11, 7, 6)};
  zone.indices = {2, 1, 2};
  zone.footer = footer;
  return zone;
}

class LocalZoneFiles : public ::testing::Test {
 protected:
  std::optional<LocalZone> Load(const std::string& bytes) {
    dir_.Write("zone", bytes);
    return LocalZone::Load(dir_.File("zone"));
  }
  TempDir dir_;
};

struct Moment {
  std::time_t t;
  long offset;
};

// EXPECT rather than ASSERT, so one wrong moment doesn't hide those after it. `what` tells which
// zone or footer failed.
void ExpectOffsets(const LocalZone& zone, const std::vector<Moment>& moments,
                   const std::string& what) {
  for (const Moment& m : moments) {
    EXPECT_EQ(zone.OffsetAt(m.t), m.offset) << what << " at " << m.t;
  }
}

TEST_F(LocalZoneFiles, TypeZeroBeforeTheFirstTransitionThenEachTransition) {
  // In a POSIX rule the offset counts hours west, so EST5 is -18000. M3.2.0 is the second Sunday
  // of March, at 02:00 local time when no time is given: 10 March 2030 at 07:00 UTC.
  auto zone = Load(Northern("EST5EDT,M3.2.0,M11.1.0").Bytes());
  ASSERT_TRUE(zone);
  // Most moments come in pairs, the last second of the old offset and the first of the new one, so
  // an error of one second or a wrong comparison at the boundary shows.
  ExpectOffsets(*zone,
                {{Utc(1800, 1, 1), -17762},
                 {Utc(1883, 11, 18, 16, 59, 59), -17762},
                 {Utc(1883, 11, 18, 17), -18000},
                 {Utc(2009, 6, 1), -18000},
                 {Utc(2010, 3, 14, 6, 59, 59), -18000},
                 {Utc(2010, 3, 14, 7), -14400},
                 {Utc(2010, 11, 7, 5, 59, 59), -14400},
                 // From the last transition on, the footer's rule.
                 {Utc(2010, 11, 7, 6), -18000},
                 {Utc(2030, 3, 10, 6, 59, 59), -18000},
                 {Utc(2030, 3, 10, 7), -14400},
                 {Utc(2030, 11, 3, 5, 59, 59), -14400},
                 {Utc(2030, 11, 3, 6), -18000},
                 {Utc(2199, 12, 31, 23, 59, 59), -18000}},
                "northern");
}

TEST_F(LocalZoneFiles, TheFootersRulesAfterTheLastTransition) {
  // A rule's time is read on the clock in force before the change. M4.1.0/3 in 2030 is 7 April,
  // 03:00 at +11 hours, hence 6 April 16:00 UTC. J60 is 1 March in each year, while 59, counted
  // from zero, is 29 February in 2028 and 1 March in 2029.
  struct Case {
    const char* footer;
    // Hours outside 0 to 24 move the change to another day. M3.4.4/50 starts from Thursday 28
    // March 2030 and lands on 30 March at 02:00, which is 00:00 UTC at +2 hours. M11.1.0/-167 goes
    // back from 3 November to 27 October at 01:00, 05:00 UTC.
    std::vector<Moment> moments;
  } cases[] = {
      // The southern hemisphere: daylight time across the new year.
      {"AEST-10AEDT,M10.1.0,M4.1.0/3",
       {{Utc(2030, 1, 15), 39600},
        {Utc(2030, 4, 6, 15, 59, 59), 39600},
        {Utc(2030, 4, 6, 16), 36000},
        {Utc(2030, 10, 5, 15, 59, 59), 36000},
        {Utc(2030, 10, 5, 16), 39600},
        {Utc(2030, 12, 31, 23), 39600}}},
      // Jn never counts February 29; n does.
      {"<-03>3<-02>,J60,J300",
       {{Utc(2028, 3, 1, 4, 59, 59), -10800},
        {Utc(2028, 3, 1, 5), -7200},
        {Utc(2028, 10, 27, 3, 59, 59), -7200},
        {Utc(2028, 10, 27, 4), -10800},
        {Utc(2029, 3, 1, 5), -7200},
        {Utc(2029, 10, 27, 4), -10800}}},
      {"<-03>3<-02>,59,J300",
       {{Utc(2028, 2, 29, 4, 59, 59), -10800},
        {Utc(2028, 2, 29, 5), -7200},
        {Utc(2029, 2, 28, 12), -10800},
        {Utc(2029, 3, 1, 5), -7200}}},
      // Rule times past 24 hours, negative, and at the extended limit.
      {"EET-2EEST,M3.4.4/50,M10.4.4/50",
       {{Utc(2030, 3, 29, 23, 59, 59), 7200},
        {Utc(2030, 3, 30, 0), 10800},
        {Utc(2030, 10, 25, 22, 59, 59), 10800},
        {Utc(2030, 10, 25, 23), 7200}}},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
       {{Utc(2030, 3, 31, 0, 59, 59), -7200},
        {Utc(2030, 3, 31, 1), -3600},
        {Utc(2030, 10, 27, 0, 59, 59), -3600},
        {Utc(2030, 10, 27, 1), -7200}}},
      {"EST+5EDT+4:00:00,M3.2.0/167,M11.1.0/-167",
       {{Utc(2030, 3, 17, 3, 59, 59), -18000},
        {Utc(2030, 3, 17, 4), -14400},
        {Utc(2030, 10, 27, 4, 59, 59), -14400},
        {Utc(2030, 10, 27, 5), -18000}}},
      // Quoted names with signs and digits, offsets in minutes, no
      // daylight time.
      {"<+0530>-5:30", {{Utc(2030, 6, 1), 19800}, {Utc(2100, 1, 1), 19800}}},
      {"<-0330>3:30:15", {{Utc(2030, 6, 1), -12615}}},
  };
  for (const Case& c : cases) {
    // The transitions stay those of Northern() whatever the footer says, so a footer whose offset
    // differs from the last type's must still load.
    auto zone = Load(Northern(c.footer).Bytes());
    ASSERT_TRUE(zone) << c.footer;
    ExpectOffsets(*zone, c.moments, c.footer);
    // The transitions still hold before the last one.
    EXPECT_EQ(zone->OffsetAt(Utc(2010, 6, 1)), -14400) << c.footer;
  }
}

TEST_F(LocalZoneFiles, WithoutAFooterRuleTheLastTypeOrTypeZeroHolds) {
  // With the rule gone, July 2030 stays at the last type's -18000; the daylight rule of the first
  // test would give -14400.
  auto empty = Load(Northern("").Bytes());
  ASSERT_TRUE(empty);
  ExpectOffsets(*empty,
                {{Utc(2010, 6, 1), -14400},
                 {Utc(2010, 11, 7, 6), -18000},
                 {Utc(2030, 7, 1), -18000}},
                "empty footer");

  // No transitions at all: type 0 throughout.
  ZoneFile fixed;
  fixed.types = {{14400, 0, 0}};
  fixed.names = std::string("+04\0", 4);
  // Four hours east is written -4, the same 14400 seconds as type 0.
  fixed.footer = "<+04>-4";
  auto zone = Load(fixed.Bytes());
  ASSERT_TRUE(zone);
  ExpectOffsets(*zone, {{Utc(1900, 1, 1), 14400}, {Utc(2030, 7, 1), 14400}},
                "no transitions");
}

TEST_F(LocalZoneFiles, FilesItDoesNotReadGiveNothing) {
  const ZoneFile good = Northern("EST5EDT,M3.2.0,M11.1.0");
  // The unchanged file has to load first. Otherwise each refusal below could come from a fault in
  // the base file and prove nothing.
  ASSERT_TRUE(Load(good.Bytes()));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  // Edits a copy of the structure before it is written, so the counts and sizes still agree and
  // the edited value is what the reader must object to.
  auto changed = [&](const char* what, auto change) {
    ZoneFile zone = good;
    change(zone);
    cases.push_back({what, zone.Bytes()});
  };
  // Edits the finished bytes, for damage that Bytes() can't write itself, such as counts that
  // don't match the data.
  auto patched = [&](const char* what, auto patch) {
    std::string bytes = good.Bytes();
    patch(bytes);
    cases.push_back({what, bytes});
  };
  changed("version 1 only", [](ZoneFile& z) { z.version = '\0'; });
  changed("an unknown version", [](ZoneFile& z) { z.version = '5'; });
  changed("leap seconds", [](ZoneFile& z) { z.leaps = 2; });
  // There are three types, so 3 is the first index out of range.
  changed("a type index out of range", [](ZoneFile& z) { z.indices[1] = 3; });
  changed("daylight flag 2", [](ZoneFile& z) { z.types[1].daylight = 2; });
  changed("type 0 in daylight time",
          [](ZoneFile& z) { z.types[0].daylight = 1; });
  // 93600 seconds is 26 hours, one second more than the largest offset in the calendar test below.
  changed("an offset of a day", [](ZoneFile& z) { z.types[2].offset = 93600; });
  changed("the least offset",
          [](ZoneFile& z) { z.types[2].offset = INT32_MIN; });
  changed("a name past the names", [](ZoneFile& z) { z.types[2].name = 12; });
  // Equal times are enough: the transitions must strictly increase.
  changed("transitions out of order",
          [](ZoneFile& z) { z.times[2] = z.times[1]; });
  // The transitions go too; left in place, their indices would be out of range and could cause the
  // refusal instead.
  changed("no types", [](ZoneFile& z) {
    z.types.clear();
    z.times.clear();
    z.indices.clear();
  });
  // Everything is pointed at type 0 and name position 0, the lowest values there are, so the empty
  // name table is what remains wrong.
  changed("no names", [](ZoneFile& z) {
    z.names.clear();
    z.types = {{0, 0, 0}};
    z.indices = {0, 0, 0};
  });
  changed("daylight time in a rule without transitions", [](ZoneFile& z) {
    z.times.clear();
    z.indices.clear();
  });
  // Many of these sit just past a limit: a name has at least three characters, quoted or not, Jn
  // runs from 1 to 365 and n from 0 to 365, weeks end at 5 and weekdays at 6. An hour of 168 is
  // refused here, while 167 is accepted in the test of the footer's rules.
  for (const char* footer : {"EST5EDT",
                             "EST",
                             "ES5",
                             "EST25",
                             "EST5EDT,M3.2.0",
                             "EST5EDT,M13.1.0,M11.1.0",
                             "EST5EDT,M3.6.0,M11.1.0",
                             "EST5EDT,M3.2.7,M11.1.0",
                             "EST5EDT,J0,J300",
                             "EST5EDT,J366,J300",
                             "EST5EDT,366,J300",
                             "EST5EDT,M3.2.0/168,M11.1.0",
                             "EST5EDT,M3.2.0/2:60,M11.1.0",
                             "EST5:60",
                             "<EST5",
                             "<E>5",
                             "EST5EDT,M3.2.0,M11.1.0x",
                             "EST5 ",
                             " EST5",
                             "EST5EDT4,M3.2.0M11.1.0"}) {
    changed(footer, [footer](ZoneFile& z) { z.footer = footer; });
  }
  patched("a damaged magic", [](std::string& b) { b[1] = 'X'; });
  patched("a second header of another version",
          [](std::string& b) { b[44 + 12 + 4] = '3'; });
  patched("no footer", [](std::string& b) {
    // The sizeof counts the literal's NUL, which makes up for the newline before the footer: 22
    // characters, a newline and the NUL are 24 bytes, exactly the footer with both its newlines.
    // The file then ends right after the data block.
    b.resize(b.size() - sizeof "EST5EDT,M3.2.0,M11.1.0\n");
  });
  patched("a footer without its end", [](std::string& b) { b.pop_back(); });
  patched("bytes after the footer", [](std::string& b) { b += "x"; });
  patched("a second line in the footer", [](std::string& b) { b += "x\n"; });
  // The last byte is the newline and the one before it the final 0, so this replaces the last dot
  // of M11.1.0.
  patched("a NUL in the footer",
          [](std::string& b) { b[b.size() - 3] = '\0'; });
  patched("too many transitions",
          [](std::string& b) { SetCount(b, kTimes, 0x7fffffff); });
  patched("all transitions",
          [](std::string& b) { SetCount(b, kTimes, 0xffffffff); });
  // An index is one byte, so no more than 256 types can be referred to.
  patched("too many types", [](std::string& b) { SetCount(b, kTypes, 257); });
  patched("more types than written",
          [](std::string& b) { SetCount(b, kTypes, 4); });
  patched("too many names",
          [](std::string& b) { SetCount(b, kChars, 0xffffffff); });
  // An indicator count must be zero or equal to the type count, which is 3 here.
  patched("indicators for some types",
          [](std::string& b) { SetCount(b, kStandardWall, 1); });
  patched("a leap count past the end",
          [](std::string& b) { SetCount(b, kLeaps, 0xffffffff); });
  patched("a decoy block past the end", [](std::string& b) {
    std::string word;
    Put32(word, 0x7fffffff);
    // Byte 32 is the transition count of the first header: 20 bytes, then three counts of 4. The
    // first block is only skipped, but its claimed size must still be checked against the file.
    b.replace(32, 4, word);
  });
  for (const Case& c : cases) EXPECT_FALSE(Load(c.bytes)) << c.what;
}

TEST_F(LocalZoneFiles, EveryCutOfAFileGivesNothing) {
  const std::string bytes = Northern("EST5EDT,M3.2.0,M11.1.0").Bytes();
  ASSERT_TRUE(Load(bytes));
  // Stops one short of the full size. The cuts pass through both headers, the decoy, the data and
  // the footer; the longest one lacks just the closing newline.
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(Load(bytes.substr(0, size))) << size;
  }
}

TEST_F(LocalZoneFiles, PathsThatHoldNoZoneFileGiveNothingAndNeverWait) {
  const std::string bytes = Northern("EST5EDT,M3.2.0,M11.1.0").Bytes();
  EXPECT_FALSE(LocalZone::Load(dir_.File("missing")));
  EXPECT_FALSE(LocalZone::Load(dir_.path()));  // a directory
  // A FIFO without a writer: the open does not wait, the read ends at once.
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(LocalZone::Load(dir_.File("fifo")));
  // A zone file with more after it than the reader takes.
  EXPECT_FALSE(Load(bytes + std::string(kZoneFileBytes, 'x')));
  EXPECT_FALSE(Load(std::string(kZoneFileBytes, 'x')));
  // The usual /etc/localtime: a symbolic link to the zone file.
  dir_.Write("target", bytes);
  ASSERT_EQ(symlink(dir_.File("target").c_str(), dir_.File("link").c_str()), 0);
  auto linked = LocalZone::Load(dir_.File("link"));
  ASSERT_TRUE(linked);
  // Daylight time in 2030 comes from the footer, so the file behind the link was read to its end.
  EXPECT_EQ(linked->OffsetAt(Utc(2030, 7, 1)), -14400);
  // An unreadable file (unless the tests run as root).
  dir_.Write("closed", bytes);
  ASSERT_EQ(chmod(dir_.File("closed").c_str(), 0), 0);
  if (geteuid() != 0) {
    EXPECT_FALSE(LocalZone::Load(dir_.File("closed")));
  }
}

TEST(LocalFields, TheCalendarOfAMomentAtAnOffset) {
  struct Case {
    std::time_t t;
    long offset;
    // `month` counts from 1 and `weekday` from Sunday as 0, so 1 January 1970, a Thursday, is 4.
    // `yearDay` counts from 0, as tm_yday does.
    int year, month, day, hour, minute, second, weekday, yearDay;
  } cases[] = {
      {0, 0, 1970, 1, 1, 0, 0, 0, 4, 0},
      {-1, 0, 1969, 12, 31, 23, 59, 59, 3, 364},
      {0, -18000, 1969, 12, 31, 19, 0, 0, 3, 364},
      {Utc(2000, 2, 28, 23, 30), 3600, 2000, 2, 29, 0, 30, 0, 2, 59},
      {Utc(2100, 2, 28, 23, 30), 3600, 2100, 3, 1, 0, 30, 0, 1, 59},
      {Utc(2024, 12, 31, 12), 93599, 2025, 1, 1, 13, 59, 59, 3, 0},
      {Utc(1900, 1, 1), -89999, 1899, 12, 30, 23, 0, 1, 6, 363},
      {Utc(2199, 12, 31, 23, 59, 59), 1, 2200, 1, 1, 0, 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    // Moment -1 needs division that rounds down: it is the last second of day -1, not a part of
    // day 0. An hour after 23:30 on 28 February is the 29th in 2000 but 1 March in 2100, which is
    // no leap year; both are day 59.
    const std::tm f = LocalFields(c.t, c.offset);
    EXPECT_EQ(f.tm_year + 1900, c.year) << c.t;
    EXPECT_EQ(f.tm_mon + 1, c.month) << c.t;
    EXPECT_EQ(f.tm_mday, c.day) << c.t;
    EXPECT_EQ(f.tm_hour, c.hour) << c.t;
    EXPECT_EQ(f.tm_min, c.minute) << c.t;
    EXPECT_EQ(f.tm_sec, c.second) << c.t;
    EXPECT_EQ(f.tm_wday, c.weekday) << c.t;
    EXPECT_EQ(f.tm_yday, c.yearDay) << c.t;
  }
}

// The transition times of a TZif file of version 2 or later, read only far
// enough to have moments to compare at; `leaps` gets its leap count.
std::vector<int64_t> TransitionsOf(const std::string& b, uint32_t& leaps) {
  // The bytes go through unsigned char first; where char is signed, a byte of 0x80 or more would
  // otherwise spread its sign over the higher bits.
  auto be32 = [&](size_t at) {
    return (uint32_t{static_cast<unsigned char>(b[at])} << 24) |
           (uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
           (uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
           uint32_t{static_cast<unsigned char>(b[at + 3])};
  };
  // The size of the data after a header, from its six counts. A transition takes its time and a
  // one-byte index, a type 6 bytes, and a leap record its time and 4 bytes. For the decoy above: 6
  // * 1 + 4 + 1 + 1 = 12.
  auto block = [&](size_t header, size_t timeBytes) {
    return timeBytes * be32(header + 32) + be32(header + 32) +
           6 * be32(header + 36) + be32(header + 40) +
           (timeBytes + 4) * be32(header + 28) + be32(header + 24) +
           be32(header + 20);
  };
  // The second header follows the first block, whose times are 4 bytes wide. Offsets are used as
  // the counts give them, so the caller must pass a whole, well-formed file.
  const size_t second = 44 + block(0, 4);
  leaps = be32(second + 28);
  std::vector<int64_t> times;
  for (uint32_t i = 0; i < be32(second + 32); ++i) {
    const size_t at = second + 44 + 8 * i;
    times.push_back(
        static_cast<int64_t>((uint64_t{be32(at)} << 32) | be32(at + 4)));
  }
  return times;
}

// TZ as it was, put back at the end of the scope.
class SavedTz {
 public:
  SavedTz() {
    // Copied at once, since a later setenv may invalidate what getenv returned. With TZ unset
    // `was_` stays empty, which the destructor keeps apart from a TZ set to an empty string.
    if (const char* tz = std::getenv("TZ")) was_ = tz;
  }
  ~SavedTz() {
    if (was_) {
      setenv("TZ", was_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Makes the C library take up the restored value, as it holds on to the zone it read last.
    tzset();
  }
  SavedTz(const SavedTz&) = delete;
  SavedTz& operator=(const SavedTz&) = delete;

 private:
  std::optional<std::string> was_;
};

TEST(LocalZoneOfTheMachine, AgreesWithTheCLibraryOnEveryZoneFile) {
  const std::filesystem::path root = "/usr/share/zoneinfo";
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) {
    GTEST_SKIP() << "no zone files here";
  }
  // Declared before the loop sets TZ, so the old value comes back on every way out of the test.
  const SavedTz saved;
  int loaded = 0;
  int mismatches = 0;
  std::string first;
  // Compares with whatever zone the C library has loaded, so TZ must already name the file `zone`
  // came from. `fields` adds the calendar fields to the offset.
  auto compare = [&](const LocalZone& zone, const std::string& name,
                     std::time_t t, bool fields) {
    std::tm c{};
    if (localtime_r(&t, &c) == nullptr) return;
    const long mine = zone.OffsetAt(t);
    bool same = mine == c.tm_gmtoff;
    if (same && fields) {
      const std::tm f = LocalFields(t, mine);
      same = f.tm_year == c.tm_year && f.tm_mon == c.tm_mon &&
             f.tm_mday == c.tm_mday && f.tm_hour == c.tm_hour &&
             f.tm_min == c.tm_min && f.tm_sec == c.tm_sec &&
             f.tm_wday == c.tm_wday && f.tm_yday == c.tm_yday;
    }
    // The counter moves only on a mismatch, and the first ten are described; the rest are just
    // counted, which keeps the message short.
    if (!same && mismatches++ < 10) {
      first += name + " at " + std::to_string(t) + ": " + std::to_string(mine) +
               " against " + std::to_string(c.tm_gmtoff) + "\n";
    }
  };
  const std::time_t from = Utc(1900, 1, 1);
  const std::time_t to = Utc(2200, 1, 1);
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root, error)) {
    // is_regular_file follows links, so links need their own test; their targets within the tree
    // are visited anyway.
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    const std::string path = entry.path().string();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::optional<LocalZone> zone = LocalZone::Load(path);
    // Files that aren't TZif, such as tables in plain text, and version 1 files must be refused,
    // so they count as checks too.
    if (bytes.compare(0, 4, "TZif") != 0 || bytes.size() < 44 ||
        bytes[4] < '2') {
      EXPECT_FALSE(zone) << path;
      continue;
    }
    uint32_t leaps = 0;
    const std::vector<int64_t> transitions = TransitionsOf(bytes, leaps);
    // A file with leap seconds counts time differently from the rest and must give nothing, like
    // the leap second case above.
    if (leaps != 0) {
      EXPECT_FALSE(zone) << path;
      continue;
    }
    if (!zone) {
      ADD_FAILURE() << "not read: " << path;
      continue;
    }
    ++loaded;
    setenv("TZ", path.c_str(), 1);
    // Needed after each setenv: localtime_r isn't bound to look at TZ by itself.
    tzset();
    for (int64_t t : transitions) {
      if (t < from || t > to) continue;
      // The second before, the second of and the second after each transition, where an error of
      // one would show.
      for (int64_t d : {-1, 0, 1}) {
        compare(*zone, path, static_cast<std::time_t>(t + d), false);
      }
    }
    // A sweep at odd steps (about every 61 days, at every time of day).
    for (std::time_t t = from; t < to; t += 61 * 86400 + 4801) {
      compare(*zone, path, t, true);
    }
    // The changes of a few years that only the footer's rule gives, found
    // by the C library and compared a second either side.
    for (int year : {2040, 2100, 2199}) {
      std::time_t t = Utc(year, 1, 1);
      long before = 0;
      // Day 0 only sets `before`. The loop runs into the next January, so a change on 31 December
      // is found as well.
      for (int day = 0; day <= 366; ++day, t += 86400) {
        std::tm c{};
        localtime_r(&t, &c);
        if (day > 0 && c.tm_gmtoff != before) {
          std::time_t low = t - 86400;
          std::time_t high = t;
          // Throughout, `low` has the old offset and `high` a different one. Halving a day of
          // 86400 seconds takes about 17 rounds and leaves two neighbouring seconds, the last
          // before the change and the first after it.
          while (high - low > 1) {
            const std::time_t mid = low + (high - low) / 2;
            std::tm m{};
            localtime_r(&mid, &m);
            (m.tm_gmtoff == before ? low : high) = mid;
          }
          compare(*zone, path, low, true);
          compare(*zone, path, high, true);
        }
        before = c.tm_gmtoff;
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << first;
  // Without this, a directory that holds no usable zone file would pass with nothing compared.
  EXPECT_GT(loaded, 0);
  std::cout << loaded << " zone files read and compared\n";
}

}  // namespace
}  // namespace quentar::test
