// The 80 x 25 screen of cells and the console operations on it: wrap, the pending column 81,
// scrolling, colours with blink, and the rows changed since the last drawing.
#include "host/console/screen_buffer.h"

#include <algorithm>

namespace host {

ScreenBuffer::ScreenBuffer() {
  row_dirty_.fill(true);
}

void ScreenBuffer::SetColors(int foreground, int background) {
  pen_.blink = foreground >= 16;
  pen_.foreground =
      static_cast<std::uint8_t>((foreground >= 16 ? foreground - 16 : foreground) & 15);
  pen_.background = static_cast<std::uint8_t>(background & 7);
}

void ScreenBuffer::Locate(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void ScreenBuffer::Clear() {
  const Cell blank{' ', pen_.foreground, pen_.background, pen_.blink};
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      Cell& cell = cells_[Index(r, c)];
      if (cell != blank) {
        cell = blank;
        Touch(r);
      }
    }
  }
  row_ = 1;
  column_ = 1;
}

void ScreenBuffer::Print(std::string_view text, bool line_end) {
  for (char ch : text) Put(static_cast<unsigned char>(ch));
  if (line_end) NewLine();
}

std::string ScreenBuffer::Text(int row, int column, int n) const {
  std::string text;
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return text;
  const int last = n < 0 ? kColumns : std::min(kColumns, column + n - 1);
  for (int c = column; c <= last; ++c) text += static_cast<char>(at(row, c).ch);
  return text;
}

void ScreenBuffer::MarkClean() {
  row_dirty_.fill(false);
  dirty_ = false;
}

void ScreenBuffer::Put(unsigned char ch) {
  // The cursor waits at column 81 after a full row, so that a line end right after it does
  // not leave an empty row; the next character wraps.
  if (column_ > kColumns) NewLine();
  Cell& cell = cells_[Index(row_, column_)];
  const Cell next{ch, pen_.foreground, pen_.background, pen_.blink};
  if (cell != next) {
    cell = next;
    Touch(row_);
  }
  ++column_;
}

void ScreenBuffer::NewLine() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void ScreenBuffer::ScrollUp() {
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  const Cell blank{' ', pen_.foreground, pen_.background, pen_.blink};
  std::fill(cells_.end() - kColumns, cells_.end(), blank);
  row_dirty_.fill(true);
  dirty_ = true;
}

void ScreenBuffer::Touch(int row) {
  row_dirty_[static_cast<std::size_t>(row - 1)] = true;
  dirty_ = true;
}

}  // namespace host
