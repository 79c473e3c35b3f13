// The layouts against what mkfs.fat and mkfs.exfat lay out on sparse images.
#include "compare/volume_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace compare {
namespace {

using test_support::Shell;
using test_support::TempTree;

std::uint64_t Little(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::string BootSector(const std::string& image) {
  std::ifstream file(image, std::ios::binary);
  std::string bytes(512, '\0');
  file.read(bytes.data(), 512);
  return bytes;
}

bool HaveTool(const std::string& name) {
  int status = 0;
  Shell("command -v " + name + " >/dev/null 2>&1 || test -x /usr/sbin/" + name +
            " || test -x /sbin/" + name,
        &status);
  return status == 0;
}

// The image's count of clusters as its boot sector gives it.
std::uint64_t FatClusters(const std::string& boot) {
  const std::uint64_t per_cluster = Little(boot, 13, 1);
  const std::uint64_t reserved = Little(boot, 14, 2);
  const std::uint64_t fats = Little(boot, 16, 1);
  const std::uint64_t root_sectors = (Little(boot, 17, 2) * 32 + 511) / 512;
  std::uint64_t total = Little(boot, 19, 2);
  if (total == 0) total = Little(boot, 32, 4);
  std::uint64_t fat_sectors = Little(boot, 22, 2);
  if (fat_sectors == 0) fat_sectors = Little(boot, 36, 4);
  return (total - reserved - fats * fat_sectors - root_sectors) / per_cluster;
}

TEST(VolumeLayout, FatMatchesMkfsFatOnWholeTracks) {
  if (!HaveTool("mkfs.fat")) GTEST_SKIP() << "mkfs.fat is not installed";
  TempTree tree("layout");
  const std::string image = tree.Path("v.img");
  struct Case {
    FileSystem fs;
    std::uint64_t tracks;  // of 2,016 sectors
    std::uint64_t cluster;
  };
  const Case cases[] = {
      {FileSystem::kFat16, 16, 512},     {FileSystem::kFat16, 100, 2048},
      {FileSystem::kFat16, 1000, 16384}, {FileSystem::kFat16, 2000, 65536},
      {FileSystem::kFat32, 200, 512},    {FileSystem::kFat32, 1000, 4096},
      {FileSystem::kFat32, 8000, 4096},  {FileSystem::kFat32, 33000, 32768},
  };
  for (const Case& c : cases) {
    const std::uint64_t bytes = c.tracks * 2016 * 512;
    Shell("rm -f " + image + " && truncate -s " + std::to_string(bytes) + " " + image);
    int status = 0;
    const std::string bits = c.fs == FileSystem::kFat16 ? "16" : "32";
    Shell("PATH=$PATH:/usr/sbin:/sbin mkfs.fat -S 512 -F " + bits + " -s " +
              std::to_string(c.cluster / 512) + " " + image + " >/dev/null 2>&1",
          &status);
    ASSERT_EQ(status, 0) << bits << " " << bytes << " " << c.cluster;
    const auto layout = LayOut(c.fs, bytes, c.cluster);
    ASSERT_TRUE(layout.has_value()) << bits << " " << bytes << " " << c.cluster;
    const std::string boot = BootSector(image);
    const std::uint64_t clusters = FatClusters(boot);
    EXPECT_EQ(layout->clusters, clusters) << bits << " " << bytes << " " << c.cluster;
    // Everything before the data area, the tail past the last cluster and FAT32's root.
    const std::uint64_t for_files = c.fs == FileSystem::kFat32 ? clusters - 1 : clusters;
    EXPECT_EQ(layout->overhead_bytes, bytes - for_files * c.cluster);
  }
}

// Elsewhere mkfs.fat first rounds the volume down to whole tracks: on the sectors it keeps the
// layout is the same, and the count differs by the clusters of the sectors it drops.
TEST(VolumeLayout, FatDiffersFromMkfsFatOnlyByItsTrackRounding) {
  if (!HaveTool("mkfs.fat")) GTEST_SKIP() << "mkfs.fat is not installed";
  TempTree tree("layout");
  const std::string image = tree.Path("v.img");
  const struct {
    FileSystem fs;
    std::uint64_t sectors;
    std::uint64_t cluster;
  } cases[] = {{FileSystem::kFat16, 70001, 2048}, {FileSystem::kFat32, 1000003, 4096}};
  for (const auto& c : cases) {
    const std::uint64_t bytes = c.sectors * 512;
    Shell("rm -f " + image + " && truncate -s " + std::to_string(bytes) + " " + image);
    int status = 0;
    Shell(std::string("PATH=$PATH:/usr/sbin:/sbin mkfs.fat -S 512 -F ") +
              (c.fs == FileSystem::kFat16 ? "16" : "32") + " -s " +
              std::to_string(c.cluster / 512) + " " + image + " >/dev/null 2>&1",
          &status);
    ASSERT_EQ(status, 0) << c.sectors;
    const auto layout = LayOut(c.fs, bytes, c.cluster);
    ASSERT_TRUE(layout.has_value()) << c.sectors;
    const std::string boot = BootSector(image);
    std::uint64_t kept = Little(boot, 19, 2);
    if (kept == 0) kept = Little(boot, 32, 4);
    const std::uint64_t made = FatClusters(boot);
    const auto on_kept = LayOut(c.fs, kept * 512, c.cluster);
    ASSERT_TRUE(on_kept.has_value()) << c.sectors;
    EXPECT_EQ(on_kept->clusters, made) << c.sectors;
    EXPECT_LE(layout->clusters - made, (c.sectors - kept) * 512 / c.cluster + 1) << c.sectors;
  }
}

TEST(VolumeLayout, FatRefusesCountsOutsideTheType) {
  constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
  // 1 GiB at 16 KiB makes 65,502 clusters, within FAT16's range: as FAT32 every driver
  // would read it as FAT16.
  EXPECT_FALSE(LayOut(FileSystem::kFat32, kGiB, 16384).has_value());
  const auto fat16 = LayOut(FileSystem::kFat16, kGiB, 16384);
  ASSERT_TRUE(fat16.has_value());
  EXPECT_FALSE(LayOut(FileSystem::kFat16, kGiB, 4096).has_value());  // 262,000 clusters
  EXPECT_FALSE(LayOut(FileSystem::kFat16, 1024 * 1024, 4096).has_value());
  EXPECT_FALSE(LayOut(FileSystem::kFat32, 4 * 1024 * kGiB, 4096).has_value());  // 2^32 sectors
  EXPECT_FALSE(LayOut(FileSystem::kFat16, kGiB, 131072).has_value());
}

TEST(VolumeLayout, EdgeMarksCountsNearTheTypeBoundaries) {
  // FAT16 with 512-byte clusters on sizes around 4,085 clusters.
  for (std::uint64_t sectors = 4100; sectors < 4300; ++sectors) {
    const auto layout = LayOut(FileSystem::kFat16, sectors * 512, 512);
    if (!layout) continue;
    EXPECT_EQ(layout->edge, layout->clusters <= 4085 + 16) << sectors;
  }
}

// exFAT's figures as dump.exfat reports them for a fresh volume.
TEST(VolumeLayout, ExfatMatchesMkfsExfat) {
  if (!HaveTool("mkfs.exfat")) GTEST_SKIP() << "exfatprogs is not installed";
  TempTree tree("layout");
  const std::string image = tree.Path("v.img");
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    std::uint64_t bytes;
    std::uint64_t cluster;
  };
  const Case cases[] = {{3 * kMiB, 512},       {8 * kMiB, 4096},       {64 * kMiB + 12345, 4096},
                        {300 * kMiB, 32768},   {1024 * kMiB, 512},     {4096 * kMiB, 131072},
                        {100 * kMiB, 1048576}, {256 * kMiB, 4 * kMiB}, {1024 * kMiB, 32 * kMiB}};
  for (const Case& c : cases) {
    Shell("rm -f " + image + " && truncate -s " + std::to_string(c.bytes) + " " + image);
    int status = 0;
    Shell("PATH=$PATH:/usr/sbin:/sbin mkfs.exfat -c " + std::to_string(c.cluster) + " " + image +
              " >/dev/null 2>&1",
          &status);
    ASSERT_EQ(status, 0) << c.bytes << " " << c.cluster;
    const auto layout = LayOut(FileSystem::kExfat, c.bytes, c.cluster);
    ASSERT_TRUE(layout.has_value()) << c.bytes << " " << c.cluster;
    const std::string boot = BootSector(image);
    const std::uint64_t clusters = Little(boot, 92, 4);
    const std::uint64_t heap_offset = Little(boot, 88, 4) * 512;
    EXPECT_EQ(layout->clusters, clusters) << c.bytes << " " << c.cluster;
    // Free clusters of the fresh volume: what files can use.
    const std::string free_line = Shell("PATH=$PATH:/usr/sbin:/sbin dump.exfat " + image +
                                        " 2>/dev/null | sed -n 's/.*Free Clusters: *//p'");
    ASSERT_FALSE(free_line.empty()) << c.bytes << " " << c.cluster;
    const std::uint64_t free_clusters = std::stoull(free_line);
    EXPECT_EQ(layout->overhead_bytes, c.bytes - free_clusters * c.cluster)
        << c.bytes << " " << c.cluster << " heap at " << heap_offset;
  }
}

}  // namespace
}  // namespace compare
