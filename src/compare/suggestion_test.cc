// The rule of the suggestion, on rows made by hand, and the commands that format so.
#include "compare/suggestion.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace compare {
namespace {

// Hands Suggest comparisons built cell by cell and checks the choices and the command it writes
// back into them. Rows turns a flat list of cells into the nested rows and fits that Suggest
// walks, so no files or devices are read. The first test runs a table of cases against the margin
// rule, the second pins down the text of the command.
constexpr std::uint64_t kVolume = 1000 * 1000 * 1000;  // 1 % is 10,000,000 bytes
constexpr std::uint64_t kMB = 1000 * 1000;

// A cell without free bytes still makes a fit, one marked as not fitting, which differs from a
// format with no entry in the row.
struct Cell {
  std::uint64_t cluster;
  FileSystem fs;
  std::optional<std::uint64_t> free_bytes;  // nothing: the files do not fit
};

// Cells must come in rising cluster size: rows are appended as first met, and Suggest settles a
// tie for the most free by taking the later row.
Comparison Rows(const std::vector<Cell>& cells,
                const std::map<FileSystem, std::optional<std::uint64_t>>& defaults,
                double margin = 1) {
  Comparison c;
  c.request.volume_bytes = kVolume;
  c.request.margin_percent = margin;
  c.default_cluster = defaults;
  for (const Cell& cell : cells) {
    if (c.Row(cell.cluster) == nullptr) {
      SizeRow row;
      row.cluster = cell.cluster;
      c.sizes.push_back(row);
    }
    // Found by size rather than taken from the back, so a second format at the same size, such as
    // FAT16 beside exFAT at 32768, joins the existing row.
    for (SizeRow& row : c.sizes) {
      if (row.cluster != cell.cluster) continue;
      Fit fit;
      fit.fits = cell.free_bytes.has_value();
      // The 0 is a filler: Suggest tests the fits flag before it looks at the free bytes.
      fit.free_bytes = cell.free_bytes.value_or(0);
      if (!fit.fits) fit.why_not.push_back({.lack = Lack::kRoom, .count = 1});
      row.fits[cell.fs] = fit;
    }
  }
  return c;
}

constexpr FileSystem kFat16 = FileSystem::kFat16;
constexpr FileSystem kFat32 = FileSystem::kFat32;
constexpr FileSystem kExfat = FileSystem::kExfat;

TEST(Suggestion, TheDefaultUnlessAnotherSizeLeavesMoreThanTheMarginMore) {
  struct Case {
    const char* what;
    std::vector<Cell> cells;
    std::map<FileSystem, std::optional<std::uint64_t>> defaults;
    double margin;
    std::optional<Choice> suggested, usual, most_free;
  };
  // The later rows lie 3, 9, 20 and 40 MB behind the 900 MB of the first. A margin of 1 % (10 MB)
  // therefore reaches 8192, 5 % (50 MB) reaches 32768, and 0 reaches 2048 alone.
  const std::vector<Cell> spread = {{2048, kFat32, 900 * kMB},
                                    {4096, kFat32, 897 * kMB},
                                    {8192, kFat32, 891 * kMB},
                                    {16384, kFat32, 880 * kMB},
                                    {32768, kFat32, 860 * kMB}};
  const Case cases[] = {
      {"the default leaves most",
       {{4096, kFat32, 900 * kMB}, {8192, kFat32, 890 * kMB}},
       {{kFat32, 4096}},
       1,
       Choice{4096, kFat32},
       Choice{4096, kFat32},
       Choice{4096, kFat32}},
      {"most free by 0.3 %: the default",
       spread,
       {{kFat32, 4096}},
       1,
       Choice{4096, kFat32},
       Choice{4096, kFat32},
       Choice{2048, kFat32}},
      {"the default 4 % behind: the largest within 1 % of the most free",
       spread,
       {{kFat32, 32768}},
       1,
       Choice{8192, kFat32},
       Choice{32768, kFat32},
       Choice{2048, kFat32}},
      {"a margin of 5 %: the default",
       spread,
       {{kFat32, 32768}},
       5,
       Choice{32768, kFat32},
       Choice{32768, kFat32},
       Choice{2048, kFat32}},
      {"a margin of 0: the most free",
       spread,
       {{kFat32, 32768}},
       0,
       Choice{2048, kFat32},
       Choice{32768, kFat32},
       Choice{2048, kFat32}},
      {"no default holds the files: the largest within 1 %",
       {{2048, kFat32, 900 * kMB}, {4096, kFat32, 895 * kMB}, {8192, kFat32, std::nullopt}},
       {{kFat32, 8192}},
       1,
       Choice{4096, kFat32},
       std::nullopt,
       Choice{2048, kFat32}},
      {"of two defaults, the one that leaves more",
       {{4096, kFat32, 880 * kMB}, {32768, kExfat, 885 * kMB}, {32768, kFat16, 870 * kMB}},
       {{kFat16, 32768}, {kFat32, 4096}, {kExfat, 32768}},
       1,
       Choice{32768, kExfat},
       Choice{32768, kExfat},
       Choice{32768, kExfat}},
      {"FAT's 64 KiB is never chosen, even where it leaves most",
       {{32768, kFat16, 880 * kMB}, {65536, kFat16, 950 * kMB}},
       {{kFat16, 65536}},
       1,
       Choice{32768, kFat16},
       std::nullopt,
       Choice{32768, kFat16}},
      {"nothing fits", {{4096, kFat32, std::nullopt}}, {{kFat32, 4096}}, 1, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Comparison comparison = Rows(c.cells, c.defaults, c.margin);
    Suggest(comparison);
    EXPECT_EQ(comparison.suggested, c.suggested);
    EXPECT_EQ(comparison.usual, c.usual);
    EXPECT_EQ(comparison.most_free, c.most_free);
    // Suggest returns before it writes a command when no candidate holds the files, so the command
    // is empty exactly when there is no suggestion.
    EXPECT_EQ(comparison.format_command.empty(), !c.suggested.has_value());
  }
}

TEST(Suggestion, TheCommandNamesTheDeviceQuotedOrAPlaceholder) {
  Comparison placeholder = Rows({{32768, kExfat, 900 * kMB}}, {{kExfat, 32768}});
  Suggest(placeholder);
  EXPECT_EQ(placeholder.format_command, "mkfs.exfat -c 32K DEVICE");
  Comparison c = Rows({{4096, kFat32, 900 * kMB}}, {{kFat32, 4096}});
  c.request.device = "/tmp/my card's.img";
  Suggest(c);
  // 4096 bytes are 8 sectors of 512. A quote cannot stand inside single quotes in a shell, so the
  // one in the name closes them, follows escaped and opens them again.
  EXPECT_EQ(c.format_command, "mkfs.fat -F 32 -S 512 -s 8 '/tmp/my card'\\''s.img'");
}

}  // namespace
}  // namespace compare
