// Standard output of the stream console when it is a file or a pipe: the rows printed so far,
// held while a cursor move may still reach them, then written once, in the form the screen
// finally shows them. A file cannot move a cursor, so text printed over a row ("Processing... "
// under the results table) must not reach it twice.
#pragma once

#include <deque>
#include <string>
#include <string_view>

namespace host {

class HeldRows {
 public:
  /// Text printed at the cursor, wrapping after column 80 as the screen does. Standard error's
  /// text (`to_stdout` false) only moves the cursor: it is not part of standard output.
  void Print(std::string_view text, bool line_end, bool to_stdout);
  /// Moves the cursor (rows counted from the first row ever printed, from 1). Rows passed on
  /// the way down are standard output's empty lines, as line ends would make them.
  void MoveTo(long row, int column);
  long row() const { return row_; }

  /// The rows above `row`, which no cursor move reaches any more, as UTF-8 text with their
  /// line ends; they leave the model.
  std::string TakeAbove(long row);
  /// Everything held. With `end`, the cursor's row too is ended, unless it was written before
  /// and nothing was added to it since; without, it is written as far as it goes and stays, so
  /// later text on it follows what was written.
  std::string TakeAll(bool end);

 private:
  struct Row {
    std::string cells;        // code page 437, blanks where nothing was printed
    std::string printed;      // per cell: 'y' when text other than blanks put it there
    bool touched = false;     // standard output printed on it or passed it
    bool continues = false;   // its text wrapped onto the next row
    std::size_t written = 0;  // cells already written (a row shown before a key wait)
  };

  /// The row's record; rows already written in full get a scratch record, as they cannot
  /// change any more.
  Row& At(long row);
  static void Put(Row& row, int column, char ch, bool printed);
  /// The cells up to the last one text put there.
  static std::size_t Length(const Row& row);
  static void Write(std::string& out, Row& row, bool end);

  std::deque<Row> rows_;
  Row gone_;
  long first_ = 1;  // the row rows_[0] holds
  long row_ = 1;
  int column_ = 1;
};

}  // namespace host
