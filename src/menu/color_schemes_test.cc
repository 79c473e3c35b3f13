// The colour scheme table and the order in which Alt+C walks through it.
#include "menu/color_schemes.h"

#include <gtest/gtest.h>

namespace menu {
namespace {

TEST(ColorSchemes, EachNumberGivesItsRowAndNamesTheNext) {
  struct Row {
    // The colours belong to the row's own number, while next is what colorscheme must hold after
    // the call; row 11 checks the wrap to 1.
    int scheme, text, hilite, back, next;
  };
  static const Row kRows[] = {
      {1, 7, 15, 0, 2},  {2, 0, 9, 7, 3},   {3, 11, 14, 0, 4},  {4, 15, 11, 1, 5},
      {5, 10, 14, 1, 6}, {6, 11, 15, 1, 7}, {7, 7, 15, 1, 8},   {8, 7, 11, 1, 9},
      {9, 7, 3, 1, 10},  {10, 7, 3, 0, 11}, {11, 11, 14, 1, 1},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.scheme);
    // Fresh settings for each row keep one row's advanced number from deciding the scheme of the
    // next.
    run::RunSettings settings;
    settings.colorscheme = row.scheme;
    ApplyScheme(settings);
    EXPECT_EQ(settings.textcolor, row.text);
    EXPECT_EQ(settings.hilitecolor, row.hilite);
    EXPECT_EQ(settings.backcolor, row.back);
    EXPECT_EQ(settings.colorscheme, row.next);
  }
}

}  // namespace
}  // namespace menu
