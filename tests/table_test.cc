#include "text/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quentar::test {
namespace {

// The sysop's commands' one layout: the players' table with its heads, and
// the set-up check's verdicts without heads, indented, the verdict column
// as wide as "WRONG" even when every item is ok.
TEST(TableText, LaysOutTheCommandsTables) {
  struct Case {
    const char* name;
    std::vector<TableColumn> columns;
    std::vector<std::vector<std::string>> rows;
    const char* indent;
    const char* text;
  } cases[] = {
      {"heads, numbers right, glyphs counted",
       {{"Rank", true}, {"Name", false}, {"Score", true}},
       {{"1", "J\xC3\xB6rg", "77"}, {"10", "ADA LOVELACE", "9000"}},
       "",
       "Rank  Name          Score\n"
       "   1  J\xC3\xB6rg             77\n"
       "  10  ADA LOVELACE   9000\n"},
      {"a last text column is never padded",
       {{"Name", false}, {"Last played", false}},
       {{"AL", "06-15-2026"}, {"ADA", "x"}},
       "",
       "Name  Last played\n"
       "AL    06-15-2026\n"
       "ADA   x\n"},
      {"no heads, least width, indent",
       {{"", false, 5}, {"", false, 0}},
       {{"ok", "PLAYER.DOC can be read"}, {"ok", ""}},
       "  ",
       "  ok     PLAYER.DOC can be read\n"
       "  ok     \n"},
      {"no rows", {{"", false, 5}}, {}, "  ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TableText(c.columns, c.rows, c.indent), c.text) << c.name;
  }
}

}  // namespace
}  // namespace quentar::test
