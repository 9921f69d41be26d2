// Text files split into lines: every kind of line end, a last line without
// one, the first lines only, and the same bytes arriving in two pieces cut
// anywhere.
#include "text/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quentar::test {
namespace {

using Lines = std::vector<std::string>;

struct Case {
  const char* name;
  std::string text;
  Lines lines;
};

const Case kCases[] = {
    {"empty", "", {}},
    {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
    {"LF", "one\ntwo\n", {"one", "two"}},
    {"CR", "one\rtwo\r", {"one", "two"}},
    {"LF CR is two ends", "one\n\rtwo", {"one", "", "two"}},
    {"CR CR LF is two ends", "one\r\r\ntwo", {"one", "", "two"}},
    {"empty lines", "\r\n\n\r\r\n", {"", "", "", ""}},
    {"last line without an end", "one\r\ntwo", {"one", "two"}},
    {"one line without an end", "one", {"one"}},
    {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
    {"bytes kept as they are",
     std::string("  \xB0\x1b[1m\0x\t \r\n", 13),
     {std::string("  \xB0\x1b[1m\0x\t ", 11)}},
};

TEST(SplitLines, EndsAtCrLfLfOrCrAndKeepsALastLineWithoutAnEnd) {
  for (const Case& c : kCases) {
    EXPECT_EQ(SplitLines(c.text, 0), c.lines) << c.name;
  }
}

TEST(SplitLines, MaxLinesKeepsOnlyTheFirstLines) {
  const std::string text = "1\r\n2\n3\r4";
  struct Limit {
    size_t maxLines;
    Lines lines;
  } limits[] = {
      {0, {"1", "2", "3", "4"}},  // 0 means all of them
      {1, {"1"}},
      {3, {"1", "2", "3"}},
      {4, {"1", "2", "3", "4"}},
      {9, {"1", "2", "3", "4"}},
  };
  for (const Limit& l : limits) {
    EXPECT_EQ(SplitLines(text, l.maxLines), l.lines) << l.maxLines;
  }
  EXPECT_TRUE(SplitLines("", 3).empty());
}

TEST(LineSplitter, GivesTheSameLinesWhereverTheBytesAreCutInTwo) {
  for (const Case& c : kCases) {
    for (size_t cut = 0; cut <= c.text.size(); ++cut) {
      LineSplitter splitter;
      Lines lines;
      splitter.Feed(std::string_view(c.text).substr(0, cut), lines);
      splitter.Feed(std::string_view(c.text).substr(cut), lines);
      splitter.Finish(lines);
      EXPECT_EQ(lines, c.lines) << c.name << ", cut at " << cut;
    }
  }
}

TEST(LineSplitter, GivesEachLineAsSoonAsItsEndArrives) {
  LineSplitter splitter;
  Lines lines;
  splitter.Feed("first\rsec", lines);
  EXPECT_EQ(lines, Lines{"first"});  // no wait for a possible LF
  EXPECT_EQ(splitter.PartialSize(), 3u);
  splitter.Feed("", lines);
  splitter.Feed("ond", lines);
  EXPECT_EQ(lines, Lines{"first"});
  splitter.Feed("\r", lines);
  splitter.Feed("\n", lines);  // the LF of that CR: no line of its own
  EXPECT_EQ(lines, (Lines{"first", "second"}));
  EXPECT_EQ(splitter.PartialSize(), 0u);
  splitter.Finish(lines);  // nothing unfinished: no empty last line
  EXPECT_EQ(lines, (Lines{"first", "second"}));
}

}  // namespace
}  // namespace quentar::test
