// The expected rows of the results table.
#include "support/expected_table.h"

#include <cstdio>

namespace test_support {
namespace {

// File sizes are rounded up to whole clusters, summed into short and long files, and formatted as
// three rows of text. ExpectedRows does the arithmetic and TableRow the layout, with fixed widths
// for the numbers except the count, which is not padded.
std::string WithSeparators(long long value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 5000 gets one before its second
    // digit, giving "5,000".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string Percent(long long wasted, long long allocated) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f",
                allocated == 0 ? 0.0 : 100.0 * double(wasted) / double(allocated));
  return text;
}

struct Category {
  long long allocated = 0, wasted = 0, count = 0;
};

std::string TableRow(const std::string& label, const Category& c) {
  return label + "     " + RightAligned(WithSeparators(c.allocated), 13) + "    " +
         RightAligned(WithSeparators(c.wasted), 13) + "     " +
         RightAligned(Percent(c.wasted, c.allocated), 5) + "       " + " " +
         std::to_string(c.count) + " ";
}

}  // namespace

std::vector<std::string> ExpectedRows(const std::vector<long long>& sizes, long long cluster) {
  Category short_files, long_files, all;
  for (long long size : sizes) {
    if (size <= 0) continue;
    // Rounds up: at 4096, 5000 bytes give 9095 / 4096 = 2 clusters, so 8192 allocated and 3192
    // wasted. An exact fit wastes nothing.
    long long clusters = (size + cluster - 1) / cluster;
    Category& c = clusters == 1 ? short_files : long_files;
    c.allocated += clusters * cluster;
    c.wasted += clusters * cluster - size;
    c.count += 1;
  }
  all = {short_files.allocated + long_files.allocated, short_files.wasted + long_files.wasted,
         short_files.count + long_files.count};
  return {TableRow(" Short files ", short_files), TableRow(" Long files  ", long_files),
          TableRow(" All files   ", all)};
}

}  // namespace test_support
