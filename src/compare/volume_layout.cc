// The FAT16, FAT32 and exFAT layouts on 512-byte sectors, and the tools' default sizes.
#include "compare/volume_layout.h"

namespace compare {
namespace {

constexpr std::uint64_t kSector = 512;
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;
constexpr std::uint64_t kTiB = kGiB * 1024;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

bool NearEdge(std::uint64_t clusters) {
  const auto near = [clusters](std::uint64_t edge) {
    return clusters + 16 >= edge && clusters <= edge + 16;
  };
  return near(host::kFat16LeastClusters) || near(host::kFat32LeastClusters);
}

// The FAT layout: reserved sectors, the root directory's sectors (FAT16), two FATs sized for
// the clusters that remain, each area a whole number of clusters.
std::optional<Layout> LayOutFat(bool fat32, std::uint64_t volume_bytes,
                                std::uint64_t cluster_bytes) {
  if (cluster_bytes < kSector || cluster_bytes > 64 * kKiB) return std::nullopt;
  const std::uint64_t sectors = volume_bytes / kSector;
  if (sectors > 0xFFFFFFFFu) return std::nullopt;
  const std::uint64_t per_cluster = cluster_bytes / kSector;
  const std::uint64_t entry_bytes = fat32 ? 4 : 2;
  const std::uint64_t reserved = RoundUp(fat32 ? 32 : 1, per_cluster);
  const std::uint64_t root = fat32 ? 0 : RoundUp(32, per_cluster);
  if (sectors <= reserved + root) return std::nullopt;
  const std::uint64_t rest = sectors - reserved - root;
  const std::uint64_t estimate =
      (rest * kSector + 2 * entry_bytes) / (kSector * per_cluster + 2 * entry_bytes);
  const std::uint64_t fat_sectors =
      RoundUp(RoundUp((estimate + 2) * entry_bytes, kSector) / kSector, per_cluster);
  if (rest <= 2 * fat_sectors) return std::nullopt;
  const std::uint64_t clusters = (rest - 2 * fat_sectors) / per_cluster;
  if (fat32 ? (clusters < host::kFat32LeastClusters || clusters > 268435445)
            : (clusters < host::kFat16LeastClusters || clusters >= host::kFat32LeastClusters))
    return std::nullopt;
  // FAT32's root directory takes a cluster of the heap.
  const std::uint64_t for_files = fat32 ? clusters - 1 : clusters;
  return Layout{clusters, volume_bytes - for_files * cluster_bytes, NearEdge(clusters)};
}

// The exFAT layout: the boot regions (24 sectors) and the FAT, each starting on a 1 MiB
// boundary; then, in the cluster heap, the allocation bitmap, the up-case table and the root
// directory.
std::optional<Layout> LayOutExfat(std::uint64_t volume_bytes, std::uint64_t cluster_bytes) {
  constexpr std::uint64_t kAlign = kMiB;
  constexpr std::uint64_t kUpcaseBytes = 5836;
  if (cluster_bytes < kSector || cluster_bytes > 32 * kMiB) return std::nullopt;
  const std::uint64_t fat_offset = RoundUp(24 * kSector, kAlign);
  const std::uint64_t fat_bytes = RoundUp(volume_bytes / cluster_bytes * 4, cluster_bytes);
  const std::uint64_t heap_offset = RoundUp(fat_offset + fat_bytes, kAlign);
  if (volume_bytes <= heap_offset) return std::nullopt;
  const std::uint64_t clusters = (volume_bytes - heap_offset) / cluster_bytes;
  const std::uint64_t bitmap = RoundUp(RoundUp(clusters, 8) / 8, cluster_bytes) / cluster_bytes;
  const std::uint64_t upcase = RoundUp(kUpcaseBytes, cluster_bytes) / cluster_bytes;
  const std::uint64_t system = bitmap + upcase + 1;
  if (clusters > 0xFFFFFFF5u || clusters <= system) return std::nullopt;
  return Layout{clusters, volume_bytes - (clusters - system) * cluster_bytes, false};
}

}  // namespace

std::optional<Layout> LayOut(FileSystem fs, std::uint64_t volume_bytes,
                             std::uint64_t cluster_bytes) {
  if (fs == FileSystem::kExfat) return LayOutExfat(volume_bytes, cluster_bytes);
  if (fs == FileSystem::kFat12) return std::nullopt;
  return LayOutFat(fs == FileSystem::kFat32, volume_bytes, cluster_bytes);
}

std::optional<std::uint64_t> DefaultCluster(FileSystem fs, std::uint64_t v) {
  switch (fs) {
    case FileSystem::kFat12: return std::nullopt;
    case FileSystem::kFat16:
      // The table of the help screen: partitions from 16 MiB to below 2 GiB.
      if (v < 16 * kMiB || v >= 2 * kGiB) return std::nullopt;
      if (v < 128 * kMiB) return 2 * kKiB;
      if (v < 256 * kMiB) return 4 * kKiB;
      if (v < 512 * kMiB) return 8 * kKiB;
      if (v < kGiB) return 16 * kKiB;
      return 32 * kKiB;
    case FileSystem::kFat32:
      if (v <= 260 * kMiB) return kSector;
      if (v <= 8 * kGiB) return 4 * kKiB;
      if (v <= 16 * kGiB) return 8 * kKiB;
      if (v <= 32 * kGiB) return 16 * kKiB;
      if (v <= 2 * kTiB) return 32 * kKiB;
      return std::nullopt;
    case FileSystem::kExfat: break;
  }
  if (v <= 256 * kMiB) return 4 * kKiB;
  if (v <= 32 * kGiB) return 32 * kKiB;
  return 128 * kKiB;
}

}  // namespace compare
