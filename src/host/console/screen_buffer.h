// The 80 x 25 text screen as cells: the one model of what is on the screen, drawn onto the
// terminal by the curses renderer and read cell by cell by tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct Cell {
  unsigned char ch = ' ';       // code page 437
  std::uint8_t foreground = 7;  // 0-15
  std::uint8_t background = 0;  // 0-7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

/// The console operations on a buffer of cells. Rows and columns count from 1.
class ScreenBuffer {
 public:
  ScreenBuffer();

  void SetColors(int foreground, int background);
  void Locate(int row, int column);
  void Clear();
  /// Prints at the cursor in the current colours: wraps after column 80, scrolls past row
  /// 25; a text that ends exactly at column 80 followed by a line end takes one row.
  void Print(std::string_view text, bool line_end);

  int row() const { return row_; }
  int column() const { return column_; }
  const Cell& at(int row, int column) const { return cells_[Index(row, column)]; }
  /// The characters of a row from a column, n cells (to the end of the row when n < 0).
  std::string Text(int row, int column = 1, int n = -1) const;

  /// True when a cell changed since the last MarkClean().
  bool dirty() const { return dirty_; }
  bool RowDirty(int row) const { return row_dirty_[static_cast<std::size_t>(row - 1)]; }
  void MarkClean();
  /// The row is drawn again at the next drawing (after cells were put back from a copy).
  void MarkRowDirty(int row) { Touch(row); }

 private:
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void Put(unsigned char ch);
  void NewLine();
  void ScrollUp();
  void Touch(int row);

  std::array<Cell, kRows * kColumns> cells_;
  std::array<bool, kRows> row_dirty_{};
  bool dirty_ = true;
  int row_ = 1;
  int column_ = 1;  // may be 81: the row is full and the next character wraps
  Cell pen_;        // the current colours, with a blank
};

}  // namespace host
