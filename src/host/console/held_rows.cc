// Standard output's rows, held until final, written in their last form.
#include "host/console/held_rows.h"

#include "host/console/screen_buffer.h"
#include "host/cp437.h"

namespace host {

HeldRows::Row& HeldRows::At(long row) {
  if (row < first_) {
    gone_ = Row();
    return gone_;
  }
  while (first_ + static_cast<long>(rows_.size()) <= row) rows_.emplace_back();
  return rows_[static_cast<std::size_t>(row - first_)];
}

void HeldRows::Put(Row& row, int column, char ch, bool printed) {
  const auto at = static_cast<std::size_t>(column - 1);
  if (row.cells.size() <= at) {
    row.cells.resize(at + 1, ' ');
    row.printed.resize(at + 1, 'n');
  }
  row.cells[at] = ch;
  row.printed[at] = printed ? 'y' : 'n';
}

void HeldRows::Print(std::string_view text, bool line_end, bool to_stdout) {
  // Blanks alone erase what was there; only the text around them is the row's.
  const bool printed = text.find_first_not_of(' ') != std::string_view::npos;
  Row* row = &At(row_);
  if (to_stdout && (!text.empty() || line_end)) row->touched = true;
  for (const char ch : text) {
    if (column_ > kColumns) {
      if (to_stdout) row->continues = true;
      row = &At(++row_);
      column_ = 1;
      if (to_stdout) row->touched = true;
    }
    if (to_stdout) Put(*row, column_, ch, printed);
    ++column_;
  }
  if (line_end) {
    ++row_;
    column_ = 1;
  }
}

void HeldRows::MoveTo(long row, int column) {
  for (; row_ < row; ++row_) At(row_).touched = true;
  row_ = row;
  column_ = column;
}

std::size_t HeldRows::Length(const Row& row) {
  const std::size_t last = row.printed.find_last_of('y');
  return last == std::string::npos ? 0 : last + 1;
}

void HeldRows::Write(std::string& out, Row& row, bool end) {
  if (!row.touched) return;
  const std::size_t length = Length(row);
  for (std::size_t i = row.written; i < length; ++i) {
    AppendGlyph(out, static_cast<unsigned char>(row.cells[i]));
  }
  if (length > row.written) row.written = length;
  if (end && !row.continues) out += '\n';
}

std::string HeldRows::TakeAbove(long row) {
  std::string out;
  while (!rows_.empty() && first_ < row) {
    Write(out, rows_.front(), true);
    rows_.pop_front();
    ++first_;
  }
  return out;
}

std::string HeldRows::TakeAll(bool end) {
  // The cursor's row written out before a key wait, and left as it was (the prompt a run ended
  // at), stays as it was written: no line end follows the text.
  if (end && row_ >= first_ && row_ < first_ + static_cast<long>(rows_.size())) {
    const Row& row = rows_[static_cast<std::size_t>(row_ - first_)];
    if (row.written > 0 && row.written == Length(row)) end = false;
  }
  std::string out = TakeAbove(end ? first_ + static_cast<long>(rows_.size()) : row_);
  if (!end && first_ == row_ && !rows_.empty()) Write(out, rows_.front(), false);
  return out;
}

}  // namespace host
