// The FAT12, FAT16, FAT32 and exFAT layouts that mkfs.fat and mkfs.exfat make on 512-byte
// sectors, step for step as the tools compute them, and the sizes they pick.
#include "compare/volume_layout.h"

#include "compare/shell_quoting.h"
#include "report/cluster_reference.h"

namespace compare {
namespace {

constexpr std::uint64_t kSector = 512;
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kFats = 2;
constexpr std::uint64_t kMostSectors = 0xFFFFFFFF;  // the boot sector's 32-bit count
constexpr std::uint64_t kMostFat12Clusters = host::kFat16LeastClusters - 1;
// Windows reads a FAT of fewer than 4,087 clusters as FAT12, Linux one of fewer than 4,085:
// mkfs.fat makes neither count.
constexpr std::uint64_t kLeastFat16Clusters = host::kFat16LeastClusters + 2;
constexpr std::uint64_t kMostFat16Clusters = host::kFat32LeastClusters - 1;
constexpr std::uint64_t kMostFat32Clusters = 268435446;  // 28-bit entries less the reserved

std::uint64_t DivideUp(std::uint64_t value, std::uint64_t unit) {
  return (value + unit - 1) / unit;
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) {
  return DivideUp(value, unit) * unit;
}

bool IsPowerOfTwo(std::uint64_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

bool NearEdge(std::uint64_t clusters) {
  const auto near = [clusters](std::uint64_t edge) {
    return clusters + 16 >= edge && clusters <= edge + 16;
  };
  return near(host::kFat16LeastClusters) || near(host::kFat32LeastClusters);
}

// What mkfs.fat takes from the size of an image or a removable device before it lays it out.
struct Geometry {
  std::uint64_t sectors = 0;  // kept: at most 2^32 - 1, then down to a whole track
  std::uint64_t blocks = 0;   // 1 KiB blocks, at most 2^32 - 1 sectors' worth
  std::uint64_t root_entries = 512;
  std::uint64_t first_try = 4;  // sectors per cluster tried first for FAT12 and FAT16
  bool align = true;            // reserved sectors, FATs and root a whole number of clusters
};

Geometry GeometryOf(std::uint64_t volume_bytes) {
  Geometry g;
  const std::uint64_t all = volume_bytes / kSector;
  // The SD cards' tracks below 256 MiB, the LBA-assisted 63 sectors above.
  std::uint64_t track = all <= 4096 ? 16 : all <= 524288 ? 32 : 63;
  struct Floppy {
    std::uint64_t kib, track, first_try, root_entries;
  };
  static constexpr Floppy kFloppies[] = {{360, 9, 2, 112},
                                         {720, 9, 2, 112},
                                         {1200, 15, 1, 224},
                                         {1440, 18, 1, 224},
                                         {2880, 36, 2, 224}};
  for (const Floppy& f : kFloppies) {
    if (volume_bytes / kKiB != f.kib) continue;
    track = f.track;
    g.first_try = f.first_try;
    g.root_entries = f.root_entries;
  }
  g.blocks = volume_bytes / kKiB;
  g.sectors = all;
  if (all > kMostSectors) {
    g.sectors = kMostSectors;
    g.blocks = kMostSectors * kSector / kKiB;
  }
  g.sectors = g.sectors / track * track;
  g.align = g.sectors > 8192;  // floppy sizes keep their structures unaligned
  return g;
}

// The FAT areas mkfs.fat settles on for one cluster size.
struct FatArea {
  std::uint64_t clusters = 0;
  std::uint64_t reserved = 0;      // sectors
  std::uint64_t fat_sectors = 0;   // of one FAT
  std::uint64_t root_sectors = 0;  // FAT12/16's fixed root
};

int BitsOf(FileSystem fs) {
  return fs == FileSystem::kFat12 ? 12 : fs == FileSystem::kFat16 ? 16 : 32;
}

// The count mkfs.fat's search takes for this cluster size: an estimate from the sectors left
// past the reserved sectors and the root, the FATs sized for it, the count again from what the
// FATs leave. Nothing where the search would try the next size.
std::optional<FatArea> SearchStep(FileSystem fs, const Geometry& g, std::uint64_t per_cluster) {
  const auto align = [&](std::uint64_t sectors) {
    return g.align ? RoundUp(sectors, per_cluster) : sectors;
  };
  const bool fat32 = fs == FileSystem::kFat32;
  FatArea area;
  area.reserved = align(fat32 ? 32 : 1);
  area.root_sectors = fat32 ? 0 : align(DivideUp(g.root_entries * 32, kSector));
  if (g.sectors < area.reserved + area.root_sectors) return std::nullopt;
  const std::uint64_t data = g.sectors - area.reserved - area.root_sectors;
  const std::uint64_t cluster = per_cluster * kSector;
  std::uint64_t estimate = 0;
  std::uint64_t fat_bytes = 0;
  std::uint64_t most = 0;
  switch (fs) {
    case FileSystem::kFat12:
      estimate = 2 * (data * kSector + kFats * 3) / (2 * cluster + kFats * 3);
      fat_bytes = ((estimate + 2) * 3 + 1) / 2;
      break;
    case FileSystem::kFat16:
      estimate = (data * kSector + kFats * 4) / (cluster + kFats * 2);
      fat_bytes = (estimate + 2) * 2;
      break;
    default:
      estimate = (data * kSector + kFats * 8) / (cluster + kFats * 4);
      fat_bytes = (estimate + 2) * 4;
      break;
  }
  area.fat_sectors = align(DivideUp(fat_bytes, kSector));
  if (data < kFats * area.fat_sectors) return std::nullopt;
  area.clusters = (data - kFats * area.fat_sectors) / per_cluster;
  const std::uint64_t entries = area.fat_sectors * kSector * 8 / static_cast<unsigned>(BitsOf(fs));
  switch (fs) {
    case FileSystem::kFat12: most = std::min(entries, kMostFat12Clusters); break;
    case FileSystem::kFat16: most = std::min(entries, kMostFat16Clusters); break;
    default: most = std::min(entries, kMostFat32Clusters); break;
  }
  if (area.clusters > most) return std::nullopt;
  if (fs == FileSystem::kFat16 && area.clusters < kLeastFat16Clusters) return std::nullopt;
  return area;
}

// What mkfs.fat checks once the search has settled: some clusters, and 32 KiB past the start
// of the data area.
bool Makes(const Geometry& g, const FatArea& area) {
  const std::uint64_t data_start = area.reserved + kFats * area.fat_sectors + area.root_sectors;
  return area.clusters > 0 && g.blocks >= DivideUp(data_start, 2) + 32;
}

std::optional<Layout> LayOutFat(FileSystem fs, std::uint64_t volume_bytes,
                                std::uint64_t cluster_bytes) {
  if (cluster_bytes < kSector || cluster_bytes > 64 * kKiB || !IsPowerOfTwo(cluster_bytes))
    return std::nullopt;
  const Geometry g = GeometryOf(volume_bytes);
  const auto area = SearchStep(fs, g, cluster_bytes / kSector);
  if (!area || !Makes(g, *area)) return std::nullopt;
  if (fs == FileSystem::kFat32 && area->clusters < host::kFat32LeastClusters) return std::nullopt;
  Layout layout;
  layout.clusters = area->clusters;
  layout.overhead_bytes = volume_bytes - area->clusters * cluster_bytes;
  layout.root_entries = area->root_sectors * kSector / 32;
  layout.edge = NearEdge(area->clusters);
  return layout;
}

// mkfs.fat's pick: a first size (FAT32's from the volume's size), doubled until the search
// takes one, up to 64 KiB.
std::optional<std::uint64_t> DefaultFatCluster(FileSystem fs, std::uint64_t volume_bytes) {
  const Geometry g = GeometryOf(volume_bytes);
  std::uint64_t per_cluster = g.first_try;
  if (fs == FileSystem::kFat32) {
    const std::uint64_t sectors = volume_bytes / kSector;
    per_cluster = sectors > 64 * kMiB        ? 64
                  : sectors > 32 * kMiB      ? 32
                  : sectors > 16 * kMiB      ? 16
                  : sectors > 260 * 2 * kKiB ? 8
                                             : 1;
  }
  for (; per_cluster <= 128; per_cluster *= 2) {
    if (SearchStep(fs, g, per_cluster)) break;
  }
  if (per_cluster > 128) return std::nullopt;
  const std::uint64_t cluster = per_cluster * kSector;
  if (!LayOutFat(fs, volume_bytes, cluster)) return std::nullopt;
  return cluster;
}

// The exFAT layout: the boot regions (24 sectors) and the FAT, each starting on a 1 MiB
// boundary, the FAT sized for the volume's clusters; then, in the cluster heap, the allocation
// bitmap, the up-case table and the root directory.
std::optional<Layout> LayOutExfat(std::uint64_t volume_bytes, std::uint64_t cluster_bytes) {
  constexpr std::uint64_t kAlign = kMiB;
  constexpr std::uint64_t kUpcaseBytes = 5836;
  constexpr std::uint64_t kMostClusters = 0xFFFFFFF5;
  if (cluster_bytes < kSector || cluster_bytes > 32 * kMiB || !IsPowerOfTwo(cluster_bytes))
    return std::nullopt;
  // mkfs.exfat sizes the FAT in 32 bits: "cluster size is too small" past that.
  if (volume_bytes / cluster_bytes > 0xFFFFFFFFu / 4) return std::nullopt;
  const std::uint64_t fat_offset = RoundUp(24 * kSector, kAlign);
  const std::uint64_t fat_bytes = RoundUp(volume_bytes / cluster_bytes * 4, cluster_bytes);
  const std::uint64_t heap_offset = RoundUp(fat_offset + fat_bytes, kAlign);
  if (volume_bytes <= heap_offset) return std::nullopt;
  const std::uint64_t clusters = (volume_bytes - heap_offset) / cluster_bytes;
  if (clusters > kMostClusters) return std::nullopt;
  const std::uint64_t bitmap = DivideUp(DivideUp(clusters, 8), cluster_bytes);
  const std::uint64_t upcase = DivideUp(kUpcaseBytes, cluster_bytes);
  // The root's first cluster follows the two.
  if (clusters < bitmap + upcase + 1) return std::nullopt;
  Layout layout;
  layout.clusters = clusters;
  layout.overhead_bytes = volume_bytes - clusters * cluster_bytes;
  layout.system_clusters = bitmap + upcase;
  return layout;
}

std::optional<std::uint64_t> DefaultExfatCluster(std::uint64_t volume_bytes) {
  const std::uint64_t cluster = volume_bytes <= 256 * kMiB         ? 4 * kKiB
                                : volume_bytes <= 32 * 1024 * kMiB ? 32 * kKiB
                                                                   : 128 * kKiB;
  if (!LayOutExfat(volume_bytes, cluster)) return std::nullopt;
  return cluster;
}

// mkfs.exfat's size argument: bytes, or K and M.
std::string ExfatSize(std::uint64_t bytes) {
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + "M";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + "K";
  return std::to_string(bytes);
}

}  // namespace

std::optional<Layout> LayOut(FileSystem fs, std::uint64_t volume_bytes,
                             std::uint64_t cluster_bytes) {
  if (fs == FileSystem::kExfat) return LayOutExfat(volume_bytes, cluster_bytes);
  return LayOutFat(fs, volume_bytes, cluster_bytes);
}

std::optional<std::uint64_t> DefaultCluster(FileSystem fs, std::uint64_t volume_bytes) {
  if (fs == FileSystem::kExfat) return DefaultExfatCluster(volume_bytes);
  return DefaultFatCluster(fs, volume_bytes);
}

std::optional<std::uint64_t> DosDefaultCluster(std::uint64_t volume_bytes) {
  const auto dos = report::ReferenceFat16Cluster(volume_bytes);
  if (!dos || *dos == DefaultCluster(FileSystem::kFat16, volume_bytes)) return std::nullopt;
  return dos;
}

std::string FormatCommand(FileSystem fs, std::uint64_t cluster_bytes, std::string_view device) {
  std::string target(device);
  if (target.starts_with('-')) target.insert(0, "./");
  if (fs == FileSystem::kExfat)
    return "mkfs.exfat -c " + ExfatSize(cluster_bytes) + " " + ShellQuoted(target);
  return "mkfs.fat -F " + std::to_string(BitsOf(fs)) + " -S 512 -s " +
         std::to_string(cluster_bytes / kSector) + " " + ShellQuoted(target);
}

}  // namespace compare
