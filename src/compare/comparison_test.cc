// The comparison from file sizes and names: the sums for every size, what each format holds
// and why not, and the fields of the CSV and JSON forms.
#include "compare/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "compare/forms.h"
#include "compare/units.h"

namespace compare {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

Walked WalkOf(const std::vector<std::uint64_t>& sizes, std::uint64_t folders = 0) {
  Walked walked;
  for (const std::uint64_t size : sizes) walked.sums.Add(size);
  walked.folders = folders;
  return walked;
}

std::vector<std::string> KeysOf(const Fit& fit) {
  std::vector<std::string> keys;
  for (const WhyNot& why : fit.why_not) keys.emplace_back(KeyOf(why.lack));
  return keys;
}

TEST(Comparison, SumsEverySizeExactlyInOnePass) {
  const std::vector<std::vector<std::uint64_t>> trees = {
      {},
      {0, 0},
      {1, 512, 513, 4096, 4097, 0},
      {5 * kGiB + 1, 3, 32 * kMiB, 32 * kMiB + 1},
      {(std::uint64_t{1} << 53) + 1, (std::uint64_t{1} << 53) + 3},  // past double's exactness
  };
  Request request;
  request.formats = {FileSystem::kExfat};
  for (const auto& tree : trees) {
    const Comparison c = Compare(request, WalkOf(tree));
    ASSERT_EQ(c.sizes.size(), 17u);
    for (const SizeRow& row : c.sizes) {
      std::uint64_t allocated = 0, bytes = 0, files = 0, short_files = 0;
      for (const std::uint64_t size : tree) {
        if (size == 0) continue;
        const std::uint64_t clusters = (size + row.cluster - 1) / row.cluster;
        allocated += clusters * row.cluster;
        bytes += size;
        ++files;
        short_files += clusters == 1;
      }
      EXPECT_EQ(row.allocated, allocated) << row.cluster;
      EXPECT_EQ(row.wasted, allocated - bytes) << row.cluster;
      EXPECT_EQ(row.short_files, short_files) << row.cluster;
      EXPECT_EQ(row.long_files, files - short_files) << row.cluster;
      EXPECT_EQ(c.files, files);
      EXPECT_EQ(c.file_bytes, bytes);
    }
  }
}

// Free is what the layout leaves once the files and the folders are stored, given only where
// the files fit; where they do not, every reason, room first, FAT's file size for FAT alone.
TEST(Comparison, WhatEachFormatHoldsAndWhyNot) {
  Request request;
  request.volume_bytes = 16 * kGiB;
  request.formats = {FileSystem::kFat16, FileSystem::kFat32, FileSystem::kExfat};
  const Comparison fitting = Compare(request, WalkOf({100, 70000, 1}, 2));
  const Fit& fat32 = *fitting.Row(8192)->fits.at(FileSystem::kFat32);
  EXPECT_TRUE(fat32.fits);
  EXPECT_TRUE(fat32.why_not.empty());
  EXPECT_EQ(fat32.folder_bytes, (2 + 1) * 8192u);  // a cluster each, and the root's chain
  EXPECT_EQ(fat32.free_bytes,
            16 * kGiB - fat32.overhead_bytes - fitting.Row(8192)->allocated - fat32.folder_bytes);
  EXPECT_EQ(fat32.short_bytes, 0u);
  EXPECT_FALSE(fitting.Row(8192)->fits.at(FileSystem::kFat16).has_value());  // too many clusters

  // 24 GiB of files on 16 GiB, one of them of 4 GiB, and names no format holds.
  Walked walked = WalkOf(std::vector<std::uint64_t>(23, kGiB), 1);
  walked.sums.Add(4 * kGiB);
  walked.names.large_files = {1, {"videos/big.mkv"}};
  walked.names.bad_names = {2, {"a:b", "c?"}};
  walked.names.same_names = 1;
  walked.names.same_pairs = {{"IMG.JPG", "img.jpg"}};
  const Comparison c = Compare(request, walked);
  const SizeRow& row = *c.Row(32768);
  const Fit& fat = *row.fits.at(FileSystem::kFat32);
  EXPECT_FALSE(fat.fits);
  EXPECT_EQ(KeysOf(fat),
            (std::vector<std::string>{"room", "file_size", "bad_names", "same_names"}));
  EXPECT_EQ(fat.free_bytes, 0u);
  EXPECT_EQ(fat.short_bytes, row.allocated + fat.folder_bytes - (16 * kGiB - fat.overhead_bytes));
  EXPECT_EQ(fat.why_not[0].count, fat.short_bytes);
  EXPECT_EQ(fat.why_not[1].examples, std::vector<std::string>{"videos/big.mkv"});
  EXPECT_EQ(fat.why_not[3].pairs.size(), 1u);
  const Fit& exfat = *row.fits.at(FileSystem::kExfat);
  EXPECT_EQ(KeysOf(exfat), (std::vector<std::string>{"room", "bad_names", "same_names"}));
  EXPECT_FALSE(c.picks.most_free.has_value());
  EXPECT_FALSE(c.picks.suggested.has_value());
  EXPECT_EQ(c.cannot_hold.at(FileSystem::kFat16).size(), 3u);
  EXPECT_EQ(c.cannot_hold.at(FileSystem::kExfat).size(), 2u);
}

// A format left out of the list is never laid out, marked, suggested or said to fit; "NT
// only" is FAT16's alone.
TEST(Comparison, OnlyTheFormatsListedCount) {
  Request request;
  request.volume_bytes = 2 * kGiB;
  request.actual_cluster = 65536;
  request.actual_fs = FileSystem::kFat32;
  request.formats = {FileSystem::kExfat};
  Walked walked = WalkOf({10, 5 * kGiB});
  walked.names.large_files = {1, {"big"}};
  const Comparison exfat = Compare(request, walked);
  EXPECT_EQ(exfat.cannot_hold.size(), 1u);
  EXPECT_TRUE(exfat.cannot_hold.at(FileSystem::kExfat).empty());
  EXPECT_EQ(exfat.default_cluster.size(), 1u);
  for (const SizeRow& row : exfat.sizes) {
    EXPECT_EQ(row.fits.size(), 1u);
    EXPECT_FALSE(row.nt_only);
  }
  EXPECT_EQ(exfat.dos_default_cluster, std::nullopt);
  request.formats = {FileSystem::kFat32};
  EXPECT_FALSE(Compare(request, WalkOf({10})).Row(65536)->nt_only);
  request.formats = {FileSystem::kFat16};
  request.volume_bytes = kGiB;
  const Comparison fat16 = Compare(request, WalkOf({10}));
  EXPECT_TRUE(fat16.Row(65536)->nt_only);
  EXPECT_FALSE(fat16.Row(32768)->nt_only);
  ASSERT_TRUE(fat16.picks.most_free.has_value());
  EXPECT_LE(fat16.picks.most_free->cluster, 32768u);  // 64 KiB leaves more, but only NT reads it
}

TEST(Comparison, RanksTheFoldersAtTheActualSize) {
  Request request;
  request.volume_bytes = 8 * kGiB;
  request.actual_cluster = 32768;
  request.top = 2;
  Walked walked = WalkOf({100, 70000, 1}, 2);
  walked.own_files = {{"", {}}, {"b", {}}, {"a", {}}};
  walked.own_files[0].sums.Add(1);
  walked.own_files[1].sums.Add(100);
  walked.own_files[2].sums.Add(70000);
  const Comparison c = Compare(request, walked);
  EXPECT_EQ(c.top_cluster, 32768u);
  ASSERT_EQ(c.top.size(), 2u);
  EXPECT_EQ(c.top[0].folder, ".");  // 1 byte wastes 32,767
  EXPECT_EQ(c.top[1].folder, "b");
  EXPECT_EQ(c.top[1].wasted, 32768u - 100);

  // Without an actual size, at the most free; where only names keep every size from the
  // files, at the most free once they are changed.
  request.actual_cluster.reset();
  request.formats = {FileSystem::kExfat};
  const std::uint64_t most_free = *Compare(request, walked).top_cluster;
  walked.names.same_names = 1;
  walked.names.same_pairs = {{"b/x", "b/X"}};
  const Comparison renamed = Compare(request, walked);
  EXPECT_FALSE(renamed.picks.most_free.has_value());
  EXPECT_EQ(renamed.top_cluster, most_free);
  EXPECT_EQ(renamed.top.size(), 2u);
}

TEST(Comparison, UnitsToThreeFigures) {
  EXPECT_EQ(IecBytes(0), "0 B");
  EXPECT_EQ(IecBytes(1023), "1023 B");
  EXPECT_EQ(IecBytes(1024), "1.00 KiB");
  EXPECT_EQ(IecBytes(4316180234), "4.02 GiB");
  EXPECT_EQ(IecBytes(351 * kMiB), "351 MiB");
  EXPECT_EQ(IecBytes(1023 * kMiB + 900 * 1024), "1.00 GiB");
  EXPECT_EQ(GroupedBytes(1234567), "1,234,567");
  EXPECT_EQ(ClusterName(512), "512 B");
  EXPECT_EQ(ClusterName(32768), "32 KiB");
  EXPECT_EQ(ClusterName(32 * kMiB), "32 MiB");
  EXPECT_EQ(Tenths(0), "0.0");
  EXPECT_EQ(Tenths(1234), "123.4");
  EXPECT_EQ(MarginFigure(1), "1");
  EXPECT_EQ(MarginFigure(0.5), "0.5");
  EXPECT_EQ(MarginFigure(12.125), "12.125");
}

// The JSON form: free only where the files fit, the shortfall where room lacks, each reason
// with its count and paths (pairs for names that clash), the suggestion with its command, and
// every name exactly, bytes that are not UTF-8 as U+DC80 + byte.
TEST(Comparison, JsonGivesEveryReasonAndTheNamesExactly) {
  Request request;
  request.target = "/media/u/CARD \"x\"\n\xFF";
  request.volume_bytes = 4 * kGiB;
  request.device = "/dev/sdz1";
  request.formats = {FileSystem::kFat32, FileSystem::kExfat};
  Walked walked = WalkOf({5 * kGiB, 10});
  walked.names.large_files = {1, {"v\xE9o.mkv"}};
  walked.names.same_names = 1;
  walked.names.same_pairs = {{"d/A", "d/a"}};
  const std::string json = JsonForm(Compare(request, walked));
  for (const char* part : {
           "{\"target\": \"/media/u/CARD \\\"x\\\"\\u000a\\udcff\"",
           "\"margin_percent\": 1, \"most_free\": null, \"usual\": null,\n \"suggested\": null,\n "
           "\"suggested_once_renamed\": null,",
           "\"fat32\": {\"clusters\": ",
           "\"fits\": false, \"short_bytes\": ",
           "\"why_not\": [{\"reason\": \"room\", \"short_bytes\": ",
           "{\"reason\": \"file_size\", \"count\": 1, \"examples\": [\"v\\udce9o.mkv\"]}",
           "{\"reason\": \"same_names\", \"count\": 1, \"examples\": [[\"d/A\", \"d/a\"]]}",
           "\"cannot_hold\": {\"fat32\": [{\"reason\": \"file_size\", ",
           "\"exfat\": [{\"reason\": \"same_names\", ",
       }) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  }
  EXPECT_EQ(json.find("\"free_bytes\""), std::string::npos) << json;

  const Comparison fits = Compare(request, WalkOf({10, 3000}, 1));
  const std::string suggested = JsonForm(fits);
  EXPECT_NE(suggested.find("\"suggested\": {\"cluster\": 32768, \"fs\": \"exfat\", \"mkfs\": "
                           "\"mkfs.exfat -c 32K /dev/sdz1\"}"),
            std::string::npos)
      << suggested;
  EXPECT_NE(suggested.find("\"fits\": true, \"free_bytes\": "), std::string::npos);
  EXPECT_EQ(suggested.find("\"short_bytes\""), std::string::npos) << suggested;
  EXPECT_NE(suggested.find("\"why_not\": []}"), std::string::npos);

  // Kept from the files by names alone: nothing suggested, and apart what would be once they
  // are changed.
  Walked clash = WalkOf({10, 3000}, 1);
  clash.names.same_names = 1;
  clash.names.same_pairs = {{"d/A", "d/a"}};
  const std::string renamed = JsonForm(Compare(request, clash));
  EXPECT_NE(renamed.find("\"suggested\": null,\n \"suggested_once_renamed\": {\"cluster\": 32768, "
                         "\"fs\": \"exfat\", \"mkfs\": \"mkfs.exfat -c 32K /dev/sdz1\"},\n"),
            std::string::npos)
      << renamed;
  EXPECT_NE(suggested.find("\"suggested_once_renamed\": null,"), std::string::npos) << suggested;
}

TEST(Comparison, CsvGivesEachFormatsFitInItsColumns) {
  Request request;
  request.volume_bytes = 4 * kGiB;
  request.formats = {FileSystem::kExfat, FileSystem::kFat32};  // the columns keep one order
  Walked walked = WalkOf({3 * kGiB, 2 * kGiB});
  walked.names.large_files = {1, {"big"}};
  const std::string csv = CsvForm(Compare(request, walked));
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "cluster,allocated,wasted,percent_wasted,short_files,long_files,fat32_clusters,"
            "fat32_overhead_bytes,fat32_folder_bytes,fat32_fits,fat32_free_bytes,"
            "fat32_short_bytes,fat32_why_not,exfat_clusters,exfat_overhead_bytes,"
            "exfat_folder_bytes,exfat_fits,exfat_free_bytes,exfat_short_bytes,exfat_why_not");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 18);
  const std::size_t row = csv.find("\n32768,");
  ASSERT_NE(row, std::string::npos) << csv;
  const std::string line = csv.substr(row + 1, csv.find('\n', row + 1) - row - 1);
  EXPECT_NE(line.find(",false,,"), std::string::npos) << line;
  EXPECT_NE(line.find(",room;file_size:1,"), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(",room")) << line;
}

// Every row has every column, also where a format cannot be made with the size: its cells
// stand empty in their place, and the next format's keep theirs.
TEST(Comparison, CsvRowsKeepTheColumnsWhereAFormatCannotTakeTheSize) {
  Request request;
  request.volume_bytes = 8 * kMiB;
  request.formats = {FileSystem::kFat12, FileSystem::kExfat};
  const Comparison c = Compare(request, WalkOf({5000, 70000}));
  ASSERT_FALSE(c.Row(128 * 1024)->fits.at(FileSystem::kFat12).has_value());
  ASSERT_TRUE(c.Row(128 * 1024)->fits.at(FileSystem::kExfat).has_value());
  const std::string csv = CsvForm(c);
  const auto cells = [](std::string_view line) {
    return std::count(line.begin(), line.end(), ',') + 1;
  };
  const std::string_view header = std::string_view(csv).substr(0, csv.find('\n'));
  std::size_t rows = 0;
  for (std::size_t at = csv.find('\n'); at + 1 < csv.size(); at = csv.find('\n', at + 1)) {
    const std::string_view line =
        std::string_view(csv).substr(at + 1, csv.find('\n', at + 1) - at - 1);
    EXPECT_EQ(cells(line), cells(header)) << line;
    ++rows;
  }
  EXPECT_EQ(rows, c.sizes.size());
  // 128 KiB: FAT12's seven cells empty, then exFAT's count of clusters.
  const std::size_t row = csv.find("\n131072,");
  ASSERT_NE(row, std::string::npos) << csv;
  const std::string exfat =
      std::to_string(c.Row(128 * 1024)->fits.at(FileSystem::kExfat)->clusters);
  EXPECT_NE(csv.find(",,,,,,," + exfat + ",", row), std::string::npos) << csv;
}

}  // namespace
}  // namespace compare
