// The results table: Command Mode and log lines compared whole, the screen read cell by cell.
#include "report/results_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hosts/memory_host.h"
#include "support/sample_totals.h"

namespace report {
namespace {

// Pins the results table to exact columns, both as text lines compared whole and as cells read
// back from an in-memory screen. The TableLines tests hold literal rows; the log test and the main
// screen test reuse TableLines' output as their expectation, so they prove agreement with it, not
// the figures themselves. Both forms are given an eleven-digit total, because a text line shifts
// right while the screen keeps its columns.
const std::string kHeader =
    " File Type      Bytes Allocated     Bytes Wasted   % Wasted     No. Files";
const std::string kRule(77, '-');

// One Short file of 1 byte in clusters of 4096.
const run::WasteTotals kOneByte{.shortwasted = 4095,
                                .shortcount = 1,
                                .allcount = 1,
                                .shortallocated = 4096,
                                .allallocated = 4096};

// The share is rounded to one decimal, so 4,095 / 4,096 = 99.98 % prints as 100.0 although one
// byte is in use.
TEST(TableLines, OneShortFileOfOneByte) {
  const std::vector<std::string> expected = {
      kHeader,
      kRule,
      " Short files              4,096            4,095     100.0        1 ",
      " Long files                   0                0       0.0        0 ",
      kRule,
      " All files                4,096            4,095     100.0        1 ",
  };
  EXPECT_EQ(TableLines(kOneByte), expected);
  // The fields end at the columns of the column titles: 31, 48, 58; the count's sign at 66.
  EXPECT_EQ(expected[2].substr(26, 5), "4,096");
  EXPECT_EQ(expected[2].substr(43, 5), "4,095");
  EXPECT_EQ(expected[2].substr(53, 5), "100.0");
  EXPECT_EQ(expected[2].substr(65), " 1 ");
}

TEST(TableLines, GenuineListingTotals) {
  // The totals of dir-msdos622-1.txt in clusters of 4096: 8,099 / 8,192 = 98.87 %,
  // 5,638 / 69,632 = 8.097 %, 13,737 / 77,824 = 17.65 %.
  const run::WasteTotals totals = test_support::kMsDos622At4096;
  // The All share comes from the summed bytes, not from the two shares above it: 8,099 + 5,638 =
  // 13,737, and 13,737 / 77,824 = 17.651 %, which rounds up to 17.7.
  const std::vector<std::string> expected = {
      kHeader,
      kRule,
      " Short files              8,192            8,099      98.9        2 ",
      " Long files              69,632            5,638       8.1        2 ",
      kRule,
      " All files               77,824           13,737      17.7        4 ",
  };
  EXPECT_EQ(TableLines(totals), expected);
}

TEST(TableLines, AllZeroAndCountsAbove32767) {
  // With nothing allocated the share would be 0 / 0; it has to print as 0.0.
  const std::vector<std::string> zero = TableLines({});
  EXPECT_EQ(zero[2], " Short files                  0                0       0.0        0 ");
  EXPECT_EQ(zero[5], " All files                    0                0       0.0        0 ");
  // 40,000 files of one 4,096-byte cluster each give 163,840,000 bytes; the count is beyond a
  // signed 16-bit integer.
  const run::WasteTotals many{.shortwasted = 1,
                              .shortcount = 40000,
                              .allcount = 40000,
                              .shortallocated = 163840000,
                              .allallocated = 163840000};
  // The count starts at column 67 and grows to the right, unlike the byte figures, which end at a
  // fixed column.
  EXPECT_EQ(TableLines(many)[2],
            " Short files        163,840,000                1       0.0        40000 ");
}

TEST(TableLines, AnElevenDigitTotalPushesTheRestOfItsLineRight) {
  const run::WasteTotals big{.shortwasted = 0,
                             .longwasted = 1073741824,
                             .longcount = 3,
                             .longclusters = 3051757,
                             .allcount = 3,
                             .longallocated = 12499996672.0f,
                             .allallocated = 12499996672.0f};
  // The "%" and 14 characters fill columns 19 to 33, two past the usual end at 31, so the wasted
  // bytes end at 50 instead of 48.
  EXPECT_EQ(TableLines(big)[3],
            " Long files       %12,499,996,672    1,073,741,824       8.6        3 ");
}

TEST(LogTableLines, TheCommandModeLinesAndAnEmptyLine) {
  std::vector<std::string> expected = TableLines(kOneByte);
  expected.emplace_back();
  EXPECT_EQ(LogTableLines(kOneByte), expected);
}

class ScreenTableTest : public ::testing::Test {
 protected:
  ScreenTableTest() {
    host_.console().TextMode();
    // Both colours differ from the 0 that the settings start with, so the colour checks show that
    // the settings were used.
    settings_.textcolor = 14;
    settings_.backcolor = 1;
  }
  const host::ScreenBuffer& screen() const { return host_.screen(); }

  host::MemoryHost host_;
  run::RunSettings settings_;
};

TEST_F(ScreenTableTest, SameColumnsAsTheCommandModeLines) {
  // The old bar fills columns 1 to 79 of row 19. The new rule covers only 77, so stars would
  // remain at 78 and 79 if the row were not blanked first.
  host_.console().Locate(19, 1);
  host_.console().Print("0" + std::string(78, '*'), false);
  DrawScreenTable(host_.console(), settings_, kOneByte, true);
  EXPECT_EQ(screen().Text(13, 1, 76),
            "(Def. of terms in results: Short files \xF3 1 cluster; Long files > 1 cluster) ");
  EXPECT_EQ(screen().Text(18, 1, 80), kHeader + std::string(7, ' '));
  EXPECT_EQ(screen().Text(19, 1, 80), std::string(77, '\xC4') + "   ");
  EXPECT_EQ(screen().Text(22, 1, 77), std::string(77, '\xC4'));
  const std::vector<std::string> lines = TableLines(kOneByte);
  for (const int row : {20, 21, 23}) {
    SCOPED_TRACE(row);
    const std::string& line = lines[static_cast<std::size_t>(row - 18)];
    EXPECT_EQ(screen().Text(row, 1, static_cast<int>(line.size())), line);
  }
  EXPECT_EQ(screen().at(20, 58).foreground, 14);
  EXPECT_EQ(screen().at(23, 1).background, 1);
}

TEST_F(ScreenTableTest, ShownAgainTheProgressRowsStay) {
  host_.console().Locate(24, 1);
  host_.console().Print("kept", false);
  // The header ends at column 73, so text at 75 to 77 survives unless the row is blanked.
  host_.console().Locate(18, 75);
  host_.console().Print("bar", false);
  DrawScreenTable(host_.console(), settings_, kOneByte, false);
  EXPECT_EQ(screen().Text(18, 75, 3), "bar");
  EXPECT_EQ(screen().Text(24, 1, 4), "kept");
}

TEST_F(ScreenTableTest, AnOverflowingTotalKeepsTheFollowingColumns) {
  const run::WasteTotals big{.longwasted = 1073741824,
                             .longcount = 3,
                             .allcount = 3,
                             .longallocated = 12499996672.0f,
                             .allallocated = 12499996672.0f};
  DrawScreenTable(host_.console(), settings_, big, true);
  // The total still runs to column 33, but only two blanks follow it, so the wasted bytes end at
  // 48 as usual.
  EXPECT_EQ(screen().Text(21, 1, 68),
            " Long files       %12,499,996,672  1,073,741,824       8.6        3 ");
}

// From a terabyte up a total is wider than its gap: it is drawn whole, ending before the
// next column, never cut by the figure drawn there.
TEST_F(ScreenTableTest, ATotalTooWideForItsGapEndsBeforeTheNextColumn) {
  const run::WasteTotals huge{.longcount = 1,
                              .allcount = 1,
                              .longallocated = 5497558138880.0f,
                              .allallocated = 5497558138880.0f};
  DrawScreenTable(host_.console(), settings_, huge, true);
  // The 18 characters start at column 18, one earlier than usual, and end at 35; the wasted field
  // takes 36 to 48 and would otherwise overwrite the last digit.
  EXPECT_EQ(screen().Text(21, 1, 68),
            " Long files      %5,497,558,138,880            0       0.0        1 ");
}

}  // namespace
}  // namespace report
