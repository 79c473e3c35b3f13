// CHKDSK's figures of a FAT volume: the boot sector's units, the FAT's free and bad clusters,
// and the allocation units of every file and directory of the tree.
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "host/commands/dos_chkdsk.h"
#include "host/fat/fat_volume.h"

namespace host {
namespace {

// "Volume PHOTOS      created 12-24-2026 3:27a", the label padded to its 11 characters.
std::string VolumeLine(const FatVolume& volume) {
  const FatEntry* label = volume.label_entry();
  if (label == nullptr) return {};
  const int hour = label->time >> 11;
  char line[80];
  std::snprintf(line, sizeof line, "Volume %-11s created %02d-%02d-%04d %d:%02d%c",
                volume.label().c_str(), label->date >> 5 & 0x0F, label->date & 0x1F,
                1980 + (label->date >> 9), hour % 12 == 0 ? 12 : hour % 12, label->time >> 5 & 0x3F,
                hour < 12 ? 'a' : 'p');
  return line;
}

}  // namespace

DiskFigures FatDiskFigures(const FatVolume& volume) {
  DiskFigures figures;
  const std::uint64_t unit = volume.cluster_bytes();
  figures.unit_bytes = unit;
  figures.total_units = volume.total_clusters();
  const FatCounts counts = volume.CountClusters();
  figures.available_units = counts.free;
  figures.total_bytes = figures.total_units * unit;
  figures.available_bytes = figures.available_units * unit;
  figures.serial = volume.serial();
  figures.volume_line = VolumeLine(volume);
  VolumeContents contents;
  contents.bad_bytes = std::uint64_t{counts.bad} * unit;
  // The bytes an entry's chain holds; a broken chain counts the units its size needs.
  const auto allocated = [&](const FatEntry& entry) -> std::uint64_t {
    std::uint32_t length = 0;
    if (entry.cluster == 0 && !entry.IsDirectory()) return 0;
    if (volume.ChainLength(entry.cluster, length)) return length * unit;
    return (std::uint64_t{entry.size} + unit - 1) / unit * unit;
  };
  std::vector<FatEntry> stack = {volume.Root()};
  // The root is never walked twice, also where an entry names FAT32's root cluster.
  std::unordered_set<std::uint32_t> seen = {0, volume.root_cluster()};
  // The root of FAT32 lies in clusters too: they count with the directories' bytes.
  std::uint32_t root_length = 0;
  if (volume.root_cluster() != 0 && volume.ChainLength(volume.root_cluster(), root_length))
    contents.directory_bytes += root_length * unit;
  std::vector<FatEntry> entries;
  while (!stack.empty()) {
    const FatEntry folder = stack.back();
    stack.pop_back();
    if (!volume.ReadDirectory(folder, entries)) continue;
    for (const FatEntry& entry : entries) {
      const std::string_view name = entry.short_name.view();
      if (name == "." || name == "..") continue;
      if (entry.IsDirectory()) {
        ++contents.directories;
        contents.directory_bytes += allocated(entry);
        if (entry.cluster != 0 && seen.insert(entry.cluster).second) stack.push_back(entry);
      } else if ((entry.attributes & (kFatHidden | kFatSystem)) != 0) {
        ++contents.hidden_files;
        contents.hidden_bytes += allocated(entry);
      } else {
        ++contents.user_files;
        contents.user_bytes += allocated(entry);
      }
    }
  }
  figures.contents = contents;
  return figures;
}

}  // namespace host
