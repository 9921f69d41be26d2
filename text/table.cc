/*
 * Lays out a table in two passes: the first settles each column's width in glyphs from heads and
 * cells, the second appends the padded lines to one string.
 */
#include "text/table.h"

#include <algorithm>

namespace quentar {

size_t Utf8Glyphs(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(
      utf8.begin(), utf8.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string TableText(const std::vector<TableColumn>& columns,
                      const std::vector<std::vector<std::string>>& rows,
                      std::string_view indent) {
  std::vector<size_t> width;
  std::vector<std::string> heads;
  bool headed = false;
  for (const TableColumn& column : columns) {
    width.push_back(std::max(column.leastWidth, Utf8Glyphs(column.head)));
    heads.push_back(column.head);
    headed = headed || !column.head.empty();
  }
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size() && i < width.size(); ++i) {
      width[i] = std::max(width[i], Utf8Glyphs(row[i]));
    }
  }
  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    // Cells beyond the last column have no width and are left out; a shorter row just ends early.
    const size_t n = std::min(cells.size(), columns.size());
    out += indent;
    for (size_t i = 0; i < n; ++i) {
      // Cannot wrap below zero, as the loops above made width[i] at least this cell's glyphs:
      // width 5 and "né" (3 bytes, 2 glyphs) give 3 blanks.
      const std::string pad(width[i] - Utf8Glyphs(cells[i]), ' ');
      if (i > 0) out += "  ";
      if (columns[i].right) {
        out += pad + cells[i];
      } else {
        out += cells[i];
        if (i + 1 < n) out += pad;
      }
    }
    out += "\n";
  };
  if (headed) line(heads);
  for (const auto& row : rows) line(row);
  return out;
}

}  // namespace quentar
