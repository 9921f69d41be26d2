// The one table layout of the sysop's commands (admin/, league/), for a
// UTF-8 terminal: each column as wide as its widest cell (its head and its
// least width included), counted in glyphs; two blanks between columns;
// numbers aligned right, text left; every line begun by the indent and
// ended "\n", never padded past its last cell. A head row first when any
// column has a head.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quentar {

struct TableColumn {
  std::string head;  // empty: no head
  bool right = false;
  size_t leastWidth = 0;
};

// Glyphs of UTF-8 text: its bytes but the continuation bytes.
size_t Utf8Glyphs(std::string_view utf8);

// The table's lines; each row has one cell a column.
std::string TableText(const std::vector<TableColumn>& columns,
                      const std::vector<std::vector<std::string>>& rows,
                      std::string_view indent = "");

}  // namespace quentar
