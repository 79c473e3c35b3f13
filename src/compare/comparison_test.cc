// The comparison from file sizes: the sums for every size, the fits and marks, and the forms.
#include "compare/comparison.h"

#include <gtest/gtest.h>

#include <string>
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

TEST(Comparison, FitsMarksAndTheRanking) {
  Request request;
  request.volume_bytes = 8 * kGiB;
  request.actual_cluster = 32768;
  request.actual_fs = FileSystem::kFat32;
  request.top = 2;
  Walked walked = WalkOf({100, 70000, 1}, 2);
  walked.own_files = {{"", {}}, {"b", {}}, {"a", {}}};
  walked.own_files[0].sums.Add(1);
  walked.own_files[1].sums.Add(100);
  walked.own_files[2].sums.Add(70000);
  const Comparison c = Compare(request, walked);
  ASSERT_EQ(c.sizes.size(), 8u);  // 512 B to 64 KiB
  EXPECT_FALSE(c.sizes[6].nt_only);
  EXPECT_TRUE(c.sizes[7].nt_only);
  EXPECT_EQ(c.default_cluster.at(FileSystem::kFat16), std::nullopt);
  EXPECT_EQ(c.default_cluster.at(FileSystem::kFat32), 4096u);
  const SizeRow& row = *c.Row(4096);
  EXPECT_FALSE(row.fits.at(FileSystem::kFat16).has_value());
  ASSERT_TRUE(row.fits.at(FileSystem::kFat32).has_value());
  const Fit fit = *row.fits.at(FileSystem::kFat32);
  EXPECT_EQ(fit.free_bytes,
            static_cast<std::int64_t>(8 * kGiB - fit.overhead_bytes - row.allocated - 2 * 4096));
  // The smallest FAT32 size that fits leaves most: the FATs grow slower than the slack shrinks
  // on a tree this small? No: with so few files the larger FATs of small clusters cost more.
  ASSERT_TRUE(c.most_free.has_value());
  std::int64_t best = INT64_MIN;
  for (const SizeRow& r : c.sizes) {
    if (r.cluster > 32768) continue;
    for (const auto& [fs, f] : r.fits) {
      if (f && f->free_bytes >= best) best = f->free_bytes;
    }
  }
  EXPECT_EQ(c.Row(c.most_free->cluster)->fits.at(c.most_free->fs)->free_bytes, best);
  // Ranked at the actual size, most waste first.
  EXPECT_EQ(c.top_cluster, 32768u);
  ASSERT_EQ(c.top.size(), 2u);
  EXPECT_EQ(c.top[0].folder, ".");  // 1 byte wastes 32,767
  EXPECT_EQ(c.top[1].folder, "b");
  EXPECT_EQ(c.top[1].wasted, 32768u - 100);
}

TEST(Comparison, WithoutAVolumeTheFormatsAreEmpty) {
  Request request;
  const Comparison c = Compare(request, WalkOf({10}));
  EXPECT_FALSE(c.most_free.has_value());
  for (const SizeRow& row : c.sizes) {
    for (const auto& [fs, fit] : row.fits) EXPECT_FALSE(fit.has_value());
  }
  const std::string json = JsonForm(c);
  EXPECT_NE(json.find("\"volume_bytes\": null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"fat16\": null"), std::string::npos) << json;
  EXPECT_NE(TextForm(c, {}).find("--volume"), std::string::npos);
}

TEST(Comparison, UnitsToThreeFigures) {
  EXPECT_EQ(IecBytes(std::uint64_t{0}), "0 B");
  EXPECT_EQ(IecBytes(std::uint64_t{1023}), "1023 B");
  EXPECT_EQ(IecBytes(std::uint64_t{1024}), "1.00 KiB");
  EXPECT_EQ(IecBytes(std::uint64_t{4316180234}), "4.02 GiB");
  EXPECT_EQ(IecBytes(std::uint64_t{351} * kMiB), "351 MiB");
  EXPECT_EQ(IecBytes(std::uint64_t{1023} * kMiB + 900 * 1024), "1.00 GiB");
  EXPECT_EQ(IecBytes(std::int64_t{-2048}), "-2.00 KiB");
  EXPECT_EQ(GroupedBytes(std::int64_t{-1234567}), "-1,234,567");
  EXPECT_EQ(ClusterName(512), "512 B");
  EXPECT_EQ(ClusterName(32768), "32 KiB");
  EXPECT_EQ(ClusterName(32 * kMiB), "32 MiB");
}

std::size_t LongestLine(const std::string& text) {
  std::size_t longest = 0, columns = 0;
  for (const char ch : text) {
    if (ch == '\n') {
      longest = std::max(longest, columns);
      columns = 0;
    } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
      ++columns;
    }
  }
  return longest;
}

TEST(Comparison, FormsKeepTheirShapes) {
  Request request;
  request.target = "/media/u/CARD \"x\"";
  request.volume_bytes = 30 * kGiB;
  request.volume_from = "/dev/sdb1";
  request.actual_cluster = 32768;
  request.actual_fs = FileSystem::kFat32;
  request.formats = {FileSystem::kFat16, FileSystem::kFat32, FileSystem::kExfat};
  std::vector<std::uint64_t> sizes;
  for (std::uint64_t i = 1; i < 2000; ++i) sizes.push_back(i * i * 9);
  const Comparison c = Compare(request, WalkOf(sizes, 12));
  for (const bool bytes : {false, true}) {
    for (const bool unicode : {false, true}) {
      const std::string text = TextForm(c, {.exact_bytes = bytes, .unicode = unicode});
      EXPECT_LE(LongestLine(text), 80u) << text;
      EXPECT_NE(text.find("Most free: "), std::string::npos) << text;
      EXPECT_NE(text.find(unicode ? "█" : "#"), std::string::npos) << text;
    }
  }
  const std::string csv = CsvForm(c);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "cluster,allocated,wasted,percent_wasted,short_files,long_files,fat16_clusters,"
            "fat16_overhead_bytes,fat16_free_bytes,fat32_clusters,fat32_overhead_bytes,"
            "fat32_free_bytes,exfat_clusters,exfat_overhead_bytes,exfat_free_bytes");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 18);
  const std::string json = JsonForm(c);
  for (const char* name :
       {"{\"target\": \"/media/u/CARD \\\"x\\\"\"", "\"read_as\": \"folder\"", "\"files\": 1999",
        "\"folders\": 12", "\"actual_cluster\": 32768", "\"actual_fs\": \"fat32\"",
        "\"default_cluster\": {\"fat16\": null, \"fat32\": 16384, \"exfat\": 32768}",
        "\"most_free\": {\"cluster\": ", "\"folders_left_out\": 0", "\"nt_only\": true",
        "\"edge\": false", "\"top_cluster\": null", "\"top\": []}"}) {
    EXPECT_NE(json.find(name), std::string::npos) << name << "\n" << json;
  }
}

}  // namespace
}  // namespace compare
