#include "tests/support/screen_model.h"

#include <cstdlib>
#include <vector>

namespace quentar::test {

namespace {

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

int Or(const std::vector<int>& p, size_t i, int fallback) {
  return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

ScreenModel::ScreenModel() { Reset(); }

void ScreenModel::Reset() {
  pen_ = Cell{};
  ClearRows(1, kRows);
  row_ = col_ = savedRow_ = savedCol_ = 1;
  state_ = State::kText;
  params_.clear();
}

void ScreenModel::ClearRows(int first, int last) {
  for (int r = first; r <= last; ++r)
    for (int c = 1; c <= kCols; ++c) cells_[r - 1][c - 1] = Cell{};
  row_ = 1;
  col_ = 1;
}

const Cell& ScreenModel::At(int row, int col) const {
  return cells_[Clamp(row, 1, kRows) - 1][Clamp(col, 1, kCols) - 1];
}

std::string ScreenModel::Row(int row) const { return Text(row, 1, kCols); }

std::string ScreenModel::Text(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c <= kCols; ++c)
    out += static_cast<char>(At(row, c).ch);
  return out;
}

std::string ScreenModel::Trimmed(int row) const {
  std::string s = Row(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void ScreenModel::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  for (int r = 1; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) cells_[r - 1][c] = cells_[r][c];
  for (int c = 0; c < kCols; ++c) cells_[kRows - 1][c] = Cell{};
}

// ANSI.SYS wraps as soon as column 80 is written (and scrolls on row 25).
void ScreenModel::Put(unsigned char ch) {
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
    case 's': savedRow_ = row_; savedCol_ = col_; break;
    case 'u': row_ = savedRow_; col_ = savedCol_; break;
    case 'J':
      if (Or(p, 0, 0) == 2) ClearRows(1, kRows);  // homes, as ANSI.SYS does
      break;
    case 'K':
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
        } else if (ch == '\n') {
          LineFeed();
        } else if (ch == 8) {
          if (col_ > 1) --col_;
        } else if (ch == 9) {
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
          } else if (ch == '8') {
            row_ = savedRow_;
            col_ = savedCol_;
          }
          state_ = State::kText;
        }
        break;
      case State::kCsi:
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
