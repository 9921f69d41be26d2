/*
 * Turns a stream of bytes into a grid of coloured cells, the way a screen would. Feed sorts the
 * bytes with a small state machine: text goes through Put, finished escape sequences through Csi,
 * and colours end up in pen_, which Put copies into each cell it writes. The parser's state is
 * kept between calls, so a sequence may be split over two of them. Rows and columns count from 1
 * and the cell array from 0, and the cursor is kept inside the grid, since Put indexes with it
 * unchecked.
 */
#include "tests/support/screen_model.h"

#include <cstdlib>
#include <vector>

namespace quentar::test {

namespace {

// An empty field becomes -1, so that "left out" differs from a real 0: "5;" gives 5 and -1. The
// result has at least one entry, and characters other than digits and ";" are dropped.
std::vector<int> Params(const std::string& text) {
  std::vector<int> out;
  std::string cur;
  for (char c : text) {
    if (c == ';') {
      out.push_back(cur.empty() ? -1 : std::atoi(cur.c_str()));
      cur.clear();
    } else if (c >= '0' && c <= '9') {
      cur += c;
    }
  }
  out.push_back(cur.empty() ? -1 : std::atoi(cur.c_str()));
  return out;
}

// A written 0 is kept and does not take the fallback; "\e[0;5H" reaches row 1 through Clamp
// instead.
int Or(const std::vector<int>& p, size_t i, int fallback) {
  return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

ScreenModel::ScreenModel(Mode mode) : mode_(mode) { Reset(); }

// The mode and the rows set by SetTextRows survive a reset.
void ScreenModel::Reset() {
  pen_ = Cell{};
  savedPen_ = Cell{};
  wrapPending_ = false;
  top_ = 1;
  bottom_ = kRows;
  ClearRows(1, kRows);
  row_ = col_ = savedRow_ = savedCol_ = 1;
  state_ = State::kText;
  params_.clear();
}

// Also homes the cursor, whichever rows are cleared; "\e[2J" in kAnsiSys relies on that.
void ScreenModel::ClearRows(int first, int last) {
  for (int r = first; r <= last; ++r)
    for (int c = 1; c <= kCols; ++c) cells_[r - 1][c - 1] = Cell{};
  row_ = 1;
  col_ = 1;
}

const Cell& ScreenModel::At(int row, int col) const {
  // Positions outside the screen read the nearest edge cell: row 26 gives row 25.
  return cells_[Clamp(row, 1, kRows) - 1][Clamp(col, 1, kCols) - 1];
}

std::string ScreenModel::Row(int row) const { return Text(row, 1, kCols); }

std::string ScreenModel::Text(int row, int col, int len) const {
  std::string out;
  // Stops at the right edge, so the result can be shorter than len: 10 cells from column 78 give
  // 3.
  for (int c = col; c < col + len && c <= kCols; ++c)
    out += static_cast<char>(At(row, c).ch);
  return out;
}

std::string ScreenModel::Trimmed(int row) const {
  std::string s = Row(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Clears a span in reading order, both ends included: from row 3, column 10 to row 5, column 20 it
// takes 10-80, the whole of row 4, then 1-20. The blanks take the pen's background, unlike those
// of ClearRows.
void ScreenModel::Erase(int fromRow, int fromCol, int toRow, int toCol) {
  for (int r = fromRow; r <= toRow; ++r) {
    int first = r == fromRow ? fromCol : 1;
    int last = r == toRow ? toCol : kCols;
    for (int c = first; c <= last; ++c) {
      Cell blank;
      blank.bg = pen_.bg;
      cells_[r - 1][c - 1] = blank;
    }
  }
}

void ScreenModel::LineFeed() {
  if (mode_ == Mode::kTerminal) {
    // Only the region's last row scrolls. With "\e[1;24r" a line feed on row 24 moves rows 2-24 up
    // and leaves row 25 alone, and on row 25 it does nothing.
    if (row_ != bottom_) {
      if (row_ < kRows) ++row_;
      return;
    }
    for (int r = top_; r < bottom_; ++r)
      for (int c = 0; c < kCols; ++c) cells_[r - 1][c] = cells_[r][c];
    for (int c = 0; c < kCols; ++c) cells_[bottom_ - 1][c] = Cell{};
    return;
  }
  if (row_ < textRows_) {
    ++row_;
    return;
  }
  if (row_ > textRows_) return;  // below the text area: nothing scrolls
  for (int r = 1; r < textRows_; ++r)
    for (int c = 0; c < kCols; ++c) cells_[r - 1][c] = cells_[r][c];
  for (int c = 0; c < kCols; ++c) cells_[textRows_ - 1][c] = Cell{};
}

// ANSI.SYS wraps as soon as column 80 is written (and scrolls on row 25).
void ScreenModel::Put(unsigned char ch) {
  if (mode_ == Mode::kTerminal) {
    // The wrap left over from column 80 happens now, before the new character is placed. A CR or
    // LF in between clears it, so a full line followed by CR LF leaves no empty row.
    if (wrapPending_) {
      wrapPending_ = false;
      col_ = 1;
      LineFeed();
    }
    Cell cell = pen_;
    cell.ch = ch;
    cells_[row_ - 1][col_ - 1] = cell;
    if (col_ < kCols) {
      ++col_;
    } else {
      wrapPending_ = true;
    }
    return;
  }
  Cell cell = pen_;
  cell.ch = ch;
  cells_[row_ - 1][col_ - 1] = cell;
  if (++col_ > kCols) {
    col_ = 1;
    LineFeed();
  }
}

void ScreenModel::WriteCells(int row, int col, std::string_view text, int fg,
                             int bg) {
  // Text past column 80 is cut off, not wrapped. The row and column are not clamped, so the caller
  // must pass a position on the screen.
  for (char ch : text) {
    if (col > kCols) break;
    Cell cell;
    cell.ch = static_cast<unsigned char>(ch);
    cell.fg = fg;
    cell.bg = bg;
    cells_[row - 1][col - 1] = cell;
    ++col;
  }
}

void ScreenModel::Sgr(const std::string& params) {
  // Codes apply from left to right: "0;1;31" resets, then sets bold and colour 1. The -1 of an
  // empty "\e[m" resets like 0.
  for (int p : Params(params)) {
    if (p <= 0) {
      pen_ = Cell{};
    } else if (p == 1) {
      pen_.bold = true;
    } else if (p == 5) {
      pen_.blink = true;
    } else if (p >= 30 && p <= 37) {
      pen_.fg = p - 30;
    } else if (p >= 40 && p <= 47) {
      pen_.bg = p - 40;
    }
  }
}

void ScreenModel::Csi(char final, const std::string& params) {
  std::vector<int> p = Params(params);
  // A colour change between column 80 and the next character must not lose the pending wrap; the
  // other sequences drop it.
  if (final != 'm') wrapPending_ = false;
  // Sequences that differ on a terminal are finished here and return; the rest break out to the
  // switch both modes share.
  if (mode_ == Mode::kTerminal) {
    switch (final) {
      case 's':
        savedRow_ = row_;
        savedCol_ = col_;
        savedPen_ = pen_;
        return;
      case 'u':
        row_ = savedRow_;
        col_ = savedCol_;
        pen_ = savedPen_;
        return;
      case 'J': {
        int how = Or(p, 0, 0);
        if (how == 0) Erase(row_, col_, kRows, kCols);
        if (how == 1) Erase(1, 1, row_, col_);
        if (how == 2) Erase(1, 1, kRows, kCols);
        return;
      }
      case 'r': {
        if (!params.empty() && params[0] == '?') return;
        int top = Or(p, 0, 1), bottom = Or(p, 1, kRows);
        // A region that is off the screen or has fewer than two rows is ignored and the old one
        // stays. A bare "\e[r" gives rows 1 to 25 again.
        if (top < 1 || bottom > kRows || top >= bottom) return;
        top_ = top;
        bottom_ = bottom;
        row_ = col_ = 1;
        return;
      }
      default: break;
    }
  }
  switch (final) {
    case 'H':
    case 'f':
      row_ = Clamp(Or(p, 0, 1), 1, kRows);
      col_ = Clamp(Or(p, 1, 1), 1, kCols);
      break;
    case 'A': row_ = Clamp(row_ - Or(p, 0, 1), 1, kRows); break;
    case 'B': row_ = Clamp(row_ + Or(p, 0, 1), 1, kRows); break;
    case 'C': col_ = Clamp(col_ + Or(p, 0, 1), 1, kCols); break;
    case 'D': col_ = Clamp(col_ - Or(p, 0, 1), 1, kCols); break;
    case 's':
      savedRow_ = row_;
      savedCol_ = col_;
      break;
    case 'u':
      row_ = savedRow_;
      col_ = savedCol_;
      break;
    case 'J':
      if (Or(p, 0, 0) == 2) ClearRows(1, kRows);  // homes, as ANSI.SYS does
      break;
    case 'K':
      // Erases from the cursor to the end of the row whatever the parameter, without moving the
      // cursor.
      for (int c = Clamp(col_, 1, kCols); c <= kCols; ++c) {
        Cell blank;
        blank.bg = pen_.bg;
        cells_[row_ - 1][c - 1] = blank;
      }
      break;
    case 'm': Sgr(params); break;
    default: break;
  }
}

void ScreenModel::Feed(std::string_view bytes) {
  for (char raw : bytes) {
    unsigned char ch = static_cast<unsigned char>(raw);
    switch (state_) {
      case State::kText:
        if (ch == 27) {
          state_ = State::kEsc;
        } else if (ch == '\r') {
          col_ = 1;
          wrapPending_ = false;
        } else if (ch == '\n') {
          wrapPending_ = false;
          LineFeed();
        } else if (ch == 8) {
          wrapPending_ = false;
          if (col_ > 1) --col_;
        } else if (ch == 9) {
          // Moves to the next of columns 9, 17, 25 and so on without writing cells: columns 1 and
          // 8 both go to 9, and 73 would reach 81 and stops at 80.
          col_ = Clamp(((col_ - 1) / 8 + 1) * 8 + 1, 1, kCols);
        } else if (ch == 7 || ch == 0) {
          // bell and NUL show nothing
        } else {
          Put(ch);
        }
        break;
      case State::kEsc:
        if (ch == '[') {
          state_ = State::kCsi;
          params_.clear();
        } else {
          if (ch == '7') {
            savedRow_ = row_;
            savedCol_ = col_;
            if (mode_ == Mode::kTerminal) savedPen_ = pen_;
          } else if (ch == '8') {
            row_ = savedRow_;
            col_ = savedCol_;
            if (mode_ == Mode::kTerminal) {
              pen_ = savedPen_;
              wrapPending_ = false;
            }
          }
          state_ = State::kText;
        }
        break;
      case State::kCsi:
        // A byte from 0x40 to 0x7e ends the sequence and names it; anything before it is collected
        // as parameters.
        if (ch >= 0x40 && ch <= 0x7e) {
          Csi(static_cast<char>(ch), params_);
          state_ = State::kText;
        } else {
          params_ += static_cast<char>(ch);
        }
        break;
    }
  }
}

}  // namespace quentar::test
