// An 80 x 25 ANSI.SYS-like screen for tests: bytes in, cells and colours
// out. "\e[2J" clears and homes the cursor, as ANSI.SYS does; text wraps at
// column 80 as soon as that column is written, and scrolls at the bottom row.
#pragma once

#include <string>
#include <string_view>

namespace quentar::test {

struct Cell {
  unsigned char ch = ' ';  // CP437 byte
  int fg = 7;              // 0-7
  int bg = 0;              // 0-7
  bool bold = false;
  bool blink = false;
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // kAnsiSys: the caller's screen as above. kTerminal: a VT100-style
  // terminal such as the sysop's (xterm, the Linux console): writing column
  // 80 leaves the cursor there until the next character, so the last row
  // never scrolls by itself; "\e[t;br" sets the scrolling region that LF
  // scrolls; "\e[0J", "\e[1J" and "\e[2J" erase without moving the cursor;
  // saving the cursor (ESC 7, "\e[s") also saves the colours.
  enum class Mode { kAnsiSys, kTerminal };

  explicit ScreenModel(Mode mode = Mode::kAnsiSys);
  // kAnsiSys: the rows that line feeds scroll, from the top (25, the whole
  // screen, unless set: the sysop's console keeps row 25 for its status
  // line and scrolls rows 1 to 24).
  void SetTextRows(int rows) { textRows_ = rows; }
  // Interprets bytes: CUP (H, f), CUU/CUD/CUF/CUB (A-D), save and restore
  // (s, u, ESC 7, ESC 8), ED (J), EL (K), SGR (m), CR, LF, BS, TAB; other
  // sequences are consumed and ignored.
  void Feed(std::string_view bytes);
  // Clears rows first..last to blanks in light grey on black.
  void ClearRows(int first, int last);
  void Reset();
  // Writes cells directly, outside the stream (the local status line); the
  // cursor and the pen are not touched.
  void WriteCells(int row, int col, std::string_view text, int fg, int bg);

  const Cell& At(int row, int col) const;  // 1-based
  // The CP437 bytes of a row, all 80 cells.
  std::string Row(int row) const;
  // len cells of a row from col.
  std::string Text(int row, int col, int len) const;
  // The row with trailing blanks removed.
  std::string Trimmed(int row) const;
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }

 private:
  void Put(unsigned char ch);
  void LineFeed();
  void Sgr(const std::string& params);
  void Csi(char final, const std::string& params);

  void Erase(int fromRow, int fromCol, int toRow, int toCol);

  Mode mode_;
  bool wrapPending_ = false;      // kTerminal: column 80 written
  int top_ = 1, bottom_ = kRows;  // kTerminal: the scrolling region
  int textRows_ = kRows;          // kAnsiSys: the rows that scroll
  Cell savedPen_;
  Cell cells_[kRows][kCols];
  int row_ = 1, col_ = 1;
  int savedRow_ = 1, savedCol_ = 1;
  Cell pen_;
  // Escape parser state.
  enum class State { kText, kEsc, kCsi } state_ = State::kText;
  std::string params_;
};

}  // namespace quentar::test
