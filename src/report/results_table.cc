// The results table: one column layout, drawn as lines or placed on the screen.
#include "report/results_table.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "host/console_rows.h"
#include "report/number_format.h"

namespace report {
namespace {

using host::BlankRow;
using host::PrintAt;

constexpr const char* kHeader =
    " File Type      Bytes Allocated     Bytes Wasted   % Wasted     No. Files";
constexpr const char* kDefinition =
    "(Def. of terms in results: Short files \xF3 1 cluster; Long files > 1 cluster)";
constexpr std::size_t kRuleWidth = 77;
constexpr const char* kCountGap = "       ";
constexpr int kLabelWidth = 13;
constexpr int kWastedColumn = 36;

/// One row of the table with its derived figures.
struct Row {
  const char* label;
  float allocated;
  float wasted;
  float percent;
  std::int64_t count;
};

/// When the percentage divides by 1 instead of the bytes allocated.
enum class DivideByOne {
  kWhenNothingAllocatedOrWasted,  // the Short and Long rows
  kWhenNothingAllocated,          // the All row
};

float Percent(float wasted, float allocated, DivideByOne rule) {
  const bool by_one =
      rule == DivideByOne::kWhenNothingAllocated ? allocated == 0 : wasted == 0 && allocated == 0;
  const double divisor = by_one ? 1.0 : static_cast<double>(allocated);
  return static_cast<float>(100.0 * static_cast<double>(wasted) / divisor);
}

std::array<Row, 3> Rows(const run::WasteTotals& t) {
  const float allwasted = t.shortwasted + t.longwasted;
  return {{
      {" Short files ", t.shortallocated, t.shortwasted,
       Percent(t.shortwasted, t.shortallocated, DivideByOne::kWhenNothingAllocatedOrWasted),
       t.shortcount},
      {" Long files  ", t.longallocated, t.longwasted,
       Percent(t.longwasted, t.longallocated, DivideByOne::kWhenNothingAllocatedOrWasted),
       t.longcount},
      {" All files   ", t.allallocated, allwasted,
       Percent(allwasted, t.allallocated, DivideByOne::kWhenNothingAllocated), t.allcount},
  }};
}

std::string RowLine(const Row& row) {
  return row.label + Picture(kBytesAllocated, row.allocated) + Picture(kBytesWasted, row.wasted) +
         Picture(kPercent, row.percent) + kCountGap + PlainInteger(row.count);
}

}  // namespace

std::string LeftOutNote(std::uint64_t folders) {
  return " Note: " + std::to_string(folders) + (folders == 1 ? " folder" : " folders") +
         " could not be read; the totals leave out what they hold.";
}

std::vector<std::string> TableLines(const run::WasteTotals& totals) {
  const std::array<Row, 3> rows = Rows(totals);
  const std::string rule(kRuleWidth, '-');
  return {kHeader, rule, RowLine(rows[0]), RowLine(rows[1]), rule, RowLine(rows[2])};
}

std::vector<std::string> LogTableLines(const run::WasteTotals& totals) {
  std::vector<std::string> lines = TableLines(totals);
  lines.emplace_back();
  return lines;
}

void DrawScreenTable(host::Console& console, const run::RunSettings& settings,
                     const run::WasteTotals& totals, bool clear_progress_rows) {
  console.SetColors(settings.textcolor, settings.backcolor);
  if (clear_progress_rows) {
    BlankRow(console, 18, 79);
    BlankRow(console, 19, 79);
  }
  PrintAt(console, 13, 1, kDefinition);
  const std::string rule(kRuleWidth, '\xC4');
  console.Locate(18, 1);
  for (const std::string& line :
       {std::string(kHeader), rule, std::string(" Short files "), std::string(" Long files  "),
        rule, std::string(" All files   ")}) {
    console.Print(line, true);
  }
  const std::array<Row, 3> rows = Rows(totals);
  const std::array<int, 3> screen_rows = {20, 21, 23};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // An overflowing total of 18 characters or more (a terabyte and up) would run into the
    // wasted column and lose its last digits there: it is moved left into the gap after the
    // label so that it still ends before that column.
    const std::string allocated = Picture(kBytesScreen, rows[i].allocated);
    const int width = static_cast<int>(allocated.size());
    const int column = std::max(kLabelWidth + 1, std::min(19, kWastedColumn - width));
    PrintAt(console, screen_rows[i], column, allocated);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PrintAt(console, screen_rows[i], kWastedColumn, Picture(kBytesScreen, rows[i].wasted));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PrintAt(console, screen_rows[i], 54, Picture(kPercentScreen, rows[i].percent));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    PrintAt(console, screen_rows[i], 66, PlainInteger(rows[i].count));
  }
}

}  // namespace report
