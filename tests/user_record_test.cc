/*
 * Fixes the 75-byte user record down to each byte, the rules for matching a caller to a record,
 * the day count between two dates, and the reading and writing of the user file. The record tests
 * work on strings: EncodeRecord and DecodeRecord must undo each other, and matching must give the
 * same answer on a decoded record and on its stored bytes. The file tests open a pass on a file in
 * the fake door's directory, then scan or write by record number, counted from 1. They release the
 * pass's file before they read the result back.
 */
#include "records/user_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/records_fixtures.h"

namespace quentar::test {
namespace {

// "Bob", 06-15-2026, score 16909060, played -2, today 258, won 7, in use.
std::string BobBytes() {
  std::string b = "Bob" + std::string(47, ' ');
  b += "06-15-2026";
  b += std::string("\x04\x03\x02\x01", 4);
  b += std::string("\xFE\xFF\xFF\xFF", 4);
  b += std::string("\x02\x01", 2);
  // The explicit length is needed: a plain literal would end at the first zero byte.
  b += std::string("\x07\x00\x00\x00", 4);
  b += "N";
  return b;
}

TEST(UserRecord, EncodesFieldsLittleEndianAndPadsTextWithBlanks) {
  UserRecord r = Player("Bob", "06-15-2026", 16909060, -2, 258, 7);
  std::string bytes = EncodeRecord(r);
  ASSERT_EQ(bytes.size(), 75u);
  EXPECT_EQ(bytes, BobBytes());
}

// The name comes back with its 47 blanks, so whoever compares or prints it must allow for the
// padding.
TEST(UserRecord, DecodesEveryFieldAndKeepsTheNameFieldWhole) {
  UserRecord r = DecodeRecord(BobBytes());
  EXPECT_EQ(r.name, "Bob" + std::string(47, ' '));
  EXPECT_EQ(r.lastPlayed, "06-15-2026");
  EXPECT_EQ(r.totalScore, 16909060);
  EXPECT_EQ(r.gamesPlayed, -2);
  EXPECT_EQ(r.playsToday, 258);
  EXPECT_EQ(r.gamesWon, 7);
  EXPECT_EQ(r.purged, 'N');
}

TEST(UserRecord, NegativePlaysTodayAndAnyPurgedByteRoundTrip) {
  // Bytes as some other tool may have left them: every byte must come back.
  std::string bytes = BobBytes();
  // Bytes 3 and 10 lie in the name's padding, 68 and 69 are plays today and 74 is the purged mark.
  // Decoding must neither stop at a zero nor trim, or a rewrite would change bytes it never meant
  // to touch. FF FF reads as -1 because the field is signed.
  bytes[3] = '\0';
  bytes[10] = '\x9A';
  bytes[68] = '\xFF';
  bytes[69] = '\xFF';
  bytes[74] = '\0';
  UserRecord r = DecodeRecord(bytes);
  EXPECT_EQ(r.playsToday, -1);
  EXPECT_EQ(r.purged, '\0');
  EXPECT_EQ(EncodeRecord(r), bytes);
}

// A name over 50 bytes must not push the date out of place: byte 50 is still the first of the
// date. StoredName has to cut in the same way as the encoder.
TEST(UserRecord, ASixtyByteNameIsCutAtFifty) {
  std::string sixty =
      std::string(25, 'A') + std::string(25, 'B') + std::string(10, 'C');
  std::string bytes = EncodeRecord(Player(sixty, "01-02-2003"));
  EXPECT_EQ(bytes.substr(0, 50), std::string(25, 'A') + std::string(25, 'B'));
  EXPECT_EQ(bytes.substr(50, 10), "01-02-2003");
  EXPECT_EQ(StoredName(sixty), bytes.substr(0, 50));
}

// The stored name goes through EncodeRecord first, so it is padded and cut as in the file before
// it is compared.
struct MatchCase {
  const char* what;
  std::string stored;
  char purged;
  std::string caller;
  bool matches;
};

// Trailing blanks and the case of A to Z do not count, leading blanks do, and only a capital Y
// marks a record as purged. Names are compared over 50 bytes, so two callers who differ only after
// that share one record.
TEST(UserRecord, NameMatchingRules) {
  const std::string sixty =
      "THE CALLER WHOSE NAME IS MUCH LONGER THAN ANY FIELD"
      " HOLDS IT";
  ASSERT_GT(sixty.size(), 50u);
  const std::vector<MatchCase> cases = {
      {"same name", "JOHN SMITH", 'N', "JOHN SMITH", true},
      {"case and trailing blanks", "JOHN SMITH", 'N', "John Smith  ", true},
      {"stored lower case", "john smith", 'N', "JOHN SMITH", true},
      {"caller's leading blank", "JOHN SMITH", 'N', " JOHN SMITH", false},
      {"stored leading blank", " JOHN SMITH", 'N', "JOHN SMITH", false},
      {"both leading blanks", " JOHN SMITH", 'N', " john smith", true},
      {"a longer name", "JOHN SMITH", 'N', "JOHN SMITHS", false},
      {"a shorter name", "JOHN SMITHS", 'N', "JOHN SMITH", false},
      {"purged with the exact name", "JOHN SMITH", 'Y', "JOHN SMITH", false},
      {"purged byte lower-case y", "JOHN SMITH", 'y', "JOHN SMITH", true},
      {"purged byte zero", "JOHN SMITH", '\0', "JOHN SMITH", true},
      {"purged byte blank", "JOHN SMITH", ' ', "JOHN SMITH", true},
      {"only a to z fold: CP437 letters differ", std::string(1, '\x81') + "BER",
       'N', std::string(1, '\x9A') + "BER", false},
      {"name beyond 50 bytes matches its own record", sixty.substr(0, 50), 'N',
       sixty, true},
      {"name beyond 50 bytes, lower case", sixty.substr(0, 50), 'N',
       "the caller whose name is much longer than any field holds it", true},
      {"stored fifty, caller differs after 50", sixty.substr(0, 50), 'N',
       sixty.substr(0, 50) + "X", true},
      {"stored fifty, caller differs before 50", sixty.substr(0, 50), 'N',
       "X" + sixty, false},
  };
  for (const MatchCase& c : cases) {
    UserRecord r = Player(c.stored, "06-15-2026", 0, 0, 0, 0, c.purged);
    std::string bytes = EncodeRecord(r);
    EXPECT_EQ(NameMatches(DecodeRecord(bytes), c.caller), c.matches) << c.what;
    // The same rules applied to raw bytes with a prepared key. The two ways must agree, so that a
    // scan can match records without decoding them.
    EXPECT_EQ(RecordMatchesKey(bytes, CallerKey(c.caller)), c.matches)
        << c.what << " (stored bytes)";
  }
}

struct DaysCase {
  const char* from;
  const char* to;
  bool valid;
  long days;
};

// The result is the second date minus the first, so it is negative when the first is later. From
// 1970 to 2000 it is 30 times 365 plus 7 leap days, 10957. A date needs two-digit month and day, a
// four-digit year and hyphens; a bad one on either side makes the call return false.
TEST(UserRecord, DaysBetweenCountsCalendarDaysAndRefusesBadDates) {
  const std::vector<DaysCase> cases = {
      {"06-15-2026", "06-15-2026", true, 0},
      {"05-15-2026", "06-15-2026", true, 31},
      {"05-16-2026", "06-15-2026", true, 30},
      {"06-16-2026", "06-15-2026", true, -1},
      {"12-31-2025", "01-01-2026", true, 1},
      {"02-28-2024", "03-01-2024", true, 2},  // leap year
      {"02-28-2023", "03-01-2023", true, 1},
      {"02-29-2000", "03-01-2000", true, 1},  // divisible by 400
      {"01-01-1970", "01-01-2000", true, 10957},
      {"01-01-0001", "01-01-0002", true, 365},
      {"02-29-2023", "06-15-2026", false, 0},
      {"02-29-1900", "06-15-2026", false, 0},
      {"04-31-2026", "06-15-2026", false, 0},
      {"13-01-2026", "06-15-2026", false, 0},
      {"00-10-2026", "06-15-2026", false, 0},
      {"06-00-2026", "06-15-2026", false, 0},
      {"6-15-2026 ", "06-15-2026", false, 0},
      {"06/15/2026", "06-15-2026", false, 0},
      {"06-15-26  ", "06-15-2026", false, 0},
      {"          ", "06-15-2026", false, 0},
      {"", "06-15-2026", false, 0},
      {"06-15-2026", "NEVER     ", false, 0},
  };
  for (const DaysCase& c : cases) {
    // A value no case expects, so a call that returns true without setting the days is caught.
    long days = 12345;
    EXPECT_EQ(DaysBetween(c.from, c.to, days), c.valid) << c.from;
    if (c.valid) {
      EXPECT_EQ(days, c.days) << c.from << " to " << c.to;
    }
  }
}

// Two records are 150 bytes and the 30 extra ones do not make a third, so the count is 2. Record 3
// starts at byte 150, and its 75 bytes cover the remainder completely.
TEST(UserFile, TrailingPartialRecordIsNoRecordAndAnAppendOverwritesIt) {
  TestDoor t;
  std::string file = UserFileBytes(
      {Player("ANN", "06-15-2026", 1), Player("BEN", "06-15-2026", 2)});
  t.dir.Write(kUserFileName, file + std::string(30, 'Z'));

  UserFilePass pass;
  ASSERT_EQ(OpenUserFile(*t.door.io.files, LockMode::kExclusive, pass).code(),
            0);
  EXPECT_EQ(pass.count, 2);
  std::vector<int64_t> seen;
  int64_t at = -1;
  ASSERT_EQ(ScanRecords(
                pass,
                [&](int64_t k, std::string_view bytes) {
                  seen.push_back(k);
                  EXPECT_EQ(bytes.size(), 75u);
                  return false;
                },
                at)
                .code(),
            0);
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 2}));
  // 0 means that no record was accepted. Starting from -1 shows that the scan itself sets it.
  EXPECT_EQ(at, 0);
  std::string cal = EncodeRecord(Player("CAL", "06-15-2026", 3));
  ASSERT_EQ(WriteRecord(pass, pass.count + 1, cal).code(), 0);
  pass.file.reset();
  EXPECT_EQ(t.dir.Read(kUserFileName), file + cal);
}

// Each score equals its record number, so the callback can check the number and the bytes against
// the same counter.
TEST(UserFile, ScanReadsLargeFilesInOrderAndStopsWhereAsked) {
  // More records than one block, so that block edges are crossed.
  TestDoor t;
  std::vector<UserRecord> records;
  for (int i = 1; i <= 2000; ++i) {
    records.push_back(Player("P" + std::to_string(i), "06-15-2026", i));
  }
  WriteUsers(t, records);
  UserFilePass pass;
  ASSERT_EQ(OpenUserFile(*t.door.io.files, LockMode::kShared, pass).code(), 0);
  ASSERT_EQ(pass.count, 2000);
  int64_t expected = 1;
  bool inOrder = true;
  int64_t at = 0;
  ASSERT_EQ(ScanRecords(
                pass,
                [&](int64_t k, std::string_view bytes) {
                  UserRecord r = DecodeRecord(bytes);
                  inOrder =
                      inOrder && k == expected && r.totalScore == expected;
                  ++expected;
                  return k == 1500;
                },
                at)
                .code(),
            0);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(at, 1500);
  // The counter goes up before the callback accepts record 1500, so 1501 shows that no later
  // record was passed in.
  EXPECT_EQ(expected, 1501);
}

// Even a shared open creates the file, so a first run needs no separate setup.
TEST(UserFile, AMissingFileIsCreatedEmpty) {
  TestDoor t;
  UserFilePass pass;
  ASSERT_EQ(OpenUserFile(*t.door.io.files, LockMode::kShared, pass).code(), 0);
  EXPECT_EQ(pass.count, 0);
  pass.file.reset();
  EXPECT_TRUE(t.dir.Has(kUserFileName));
  EXPECT_EQ(t.dir.Read(kUserFileName), "");
}

}  // namespace
}  // namespace quentar::test
