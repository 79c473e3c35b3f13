// Tests of the screen of cells: wrap, the exact-80 rule, scrolling, colours, changed rows.
#include "host/console/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

// Prints into a fresh buffer in each test and reads back the cells, the cursor and the changed-row
// marks, with no terminal involved. Row drops a row's trailing blanks so that expectations name
// just the text; for a blank row the search gives npos, and npos + 1 is 0, an empty string. Cursor
// checks matter as much as text, because a full row leaves the cursor at column 81 until the next
// character or line end.
std::string Row(const ScreenBuffer& screen, int row) {
  std::string text = screen.Text(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ScreenBufferTest, PrintPlacesTextAndMovesTheCursor) {
  ScreenBuffer screen;
  screen.Locate(3, 5);
  screen.Print("abc", false);
  EXPECT_EQ(screen.Text(3, 5, 3), "abc");
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 8);
  screen.Print("d", true);
  EXPECT_EQ(screen.Text(3, 1, 9), "    abcd ");
  EXPECT_EQ(screen.row(), 4);
  EXPECT_EQ(screen.column(), 1);
}

TEST(ScreenBufferTest, WrapAndTheExactEightyRule) {
  struct Case {
    const char* name;
    int length;
    bool line_end;
    int row, column;  // cursor afterwards, from row 1 column 1
  } const cases[] = {
      {"79 with line end", 79, true, 2, 1},
      {"80 without line end waits at 81", 80, false, 1, 81},
      {"80 with line end takes one row", 80, true, 2, 1},
      {"81 wraps", 81, false, 2, 2},
      {"81 with line end", 81, true, 3, 1},
      {"160 with line end takes two rows", 160, true, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenBuffer screen;
    std::string text;
    // Cycling letters expose a lost or shifted cell: column 80 holds 'B' (79 % 26 = 1) and the
    // first wrapped cell 'C'.
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    screen.Print(text, c.line_end);
    EXPECT_EQ(screen.row(), c.row);
    EXPECT_EQ(screen.column(), c.column);
    // Text stops at column 80, so lengths of 81 and 160 also return just the first row.
    EXPECT_EQ(screen.Text(1, 1, c.length), text.substr(0, 80));
    if (c.length > 80) {
      EXPECT_EQ(screen.Text(2, 1, c.length - 80), text.substr(80));
    }
  }
}

TEST(ScreenBufferTest, PendingColumnThenTextContinuesOnTheNextRow) {
  ScreenBuffer screen;
  screen.Print(std::string(80, 'x'), false);
  // The "y" wraps to row 2 before it is placed, then its line end moves on to row 3.
  screen.Print("y", true);
  EXPECT_EQ(Row(screen, 2), "y");
  EXPECT_EQ(screen.row(), 3);
}

TEST(ScreenBufferTest, ScrollingPastRow25MovesRowsUpAndBlanksTheLastInCurrentColours) {
  ScreenBuffer screen;
  for (int i = 1; i <= 25; ++i) screen.Print("line " + std::to_string(i), true);
  // The 25th line end scrolled once: line 1 is gone, the cursor is on the fresh row 25.
  EXPECT_EQ(Row(screen, 1), "line 2");
  EXPECT_EQ(Row(screen, 24), "line 25");
  EXPECT_EQ(screen.row(), 25);
  screen.SetColors(14, 1);
  screen.Print("last", true);
  EXPECT_EQ(Row(screen, 24), "last");
  EXPECT_EQ(screen.at(25, 1), (Cell{' ', 14, 1, false}));
  // Column 10 lies past the four letters of "last"; its blank dates from the earlier scroll, made
  // in the default colours.
  EXPECT_EQ(screen.at(24, 10), (Cell{' ', 7, 0, false}));  // moved up with its old colours
}

TEST(ScreenBufferTest, ColoursWithBlinkApplyToPrintAndClear) {
  ScreenBuffer screen;
  // Foregrounds from 16 up mean blink, with the colour 16 lower: 28 is blinking 12.
  screen.SetColors(16 + 12, 1);
  screen.Print("A", false);
  EXPECT_EQ(screen.at(1, 1), (Cell{'A', 12, 1, true}));
  screen.SetColors(15, 4);
  screen.Print("B", false);
  EXPECT_EQ(screen.at(1, 2), (Cell{'B', 15, 4, false}));
  screen.SetColors(0, 3);
  screen.Clear();
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  for (int r = 1; r <= kRows; r += 12) {
    // Samples rows 1, 13 and 25 at columns 1 and 80, which takes in all four corners.
    for (int c = 1; c <= kColumns; c += 79) EXPECT_EQ(screen.at(r, c), (Cell{' ', 0, 3, false}));
  }
}

TEST(ScreenBufferTest, BytesAboveAsciiAndTextRanges) {
  ScreenBuffer screen;
  screen.Locate(2, 78);
  screen.Print("\xB0\xB2\xC4", false);
  // `ch` is unsigned, so 0xB0 compares as 176 and not as a negative char.
  EXPECT_EQ(screen.at(2, 78).ch, 0xB0);
  EXPECT_EQ(screen.Text(2, 78), "\xB0\xB2\xC4");
  EXPECT_EQ(screen.Text(2, 79, 10), "\xB2\xC4");  // n is cut at the row's end
  EXPECT_EQ(screen.Text(2, 1, 0), "");
}

TEST(ScreenBufferTest, LocateKeepsTheCursorOnTheScreen) {
  ScreenBuffer screen;
  screen.Locate(0, 0);
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  screen.Locate(30, 99);
  EXPECT_EQ(screen.row(), 25);
  // Locate stops at 80; column 81 is reached by printing alone.
  EXPECT_EQ(screen.column(), 80);
}

TEST(ScreenBufferTest, OnlyRowsWithChangedCellsAreDirty) {
  ScreenBuffer screen;
  // A new buffer counts as changed, so the first drawing covers the whole screen.
  EXPECT_TRUE(screen.dirty());
  screen.MarkClean();
  screen.Locate(5, 1);
  screen.Print("   ", false);  // blanks over blanks change nothing
  EXPECT_FALSE(screen.dirty());
  screen.Locate(7, 1);
  screen.Print("x", false);
  EXPECT_TRUE(screen.dirty());
  for (int r = 1; r <= kRows; ++r) EXPECT_EQ(screen.RowDirty(r), r == 7) << "row " << r;
  screen.MarkClean();
  screen.Locate(25, 1);
  screen.Print("", true);  // a scroll moves every row
  for (int r = 1; r <= kRows; ++r) EXPECT_TRUE(screen.RowDirty(r)) << "row " << r;
}

}  // namespace
}  // namespace host
