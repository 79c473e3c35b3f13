// Printing at a place on the console and blanking a row, the two moves the screens are drawn
// with.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

/// Prints `text` at a row and column without a line end.
inline void PrintAt(Console& console, int row, int column, std::string_view text) {
  console.Locate(row, column);
  console.Print(text, false);
}

/// Blanks `width` cells of a row from column 1; the cursor stays after them.
inline void BlankRow(Console& console, int row, int width = 80) {
  PrintAt(console, row, 1, std::string(static_cast<std::size_t>(width), ' '));
}

}  // namespace host
