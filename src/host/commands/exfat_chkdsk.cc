// CHKDSK's figures of an exFAT volume: the boot sector's units, the bitmap's free clusters,
// the FAT's bad ones, and the allocation units of every file and folder of the tree, walked
// once with the walk's checks.
#include <vector>

#include "host/commands/dos_chkdsk.h"
#include "host/exfat/exfat_volume.h"

namespace host {

DiskFigures ExfatDiskFigures(const ExfatVolume& volume) {
  DiskFigures figures;
  const std::uint64_t unit = volume.cluster_bytes();
  figures.unit_bytes = unit;
  figures.total_units = volume.total_clusters();
  figures.available_units = volume.free_clusters();
  figures.total_bytes = figures.total_units * unit;
  figures.available_bytes = figures.available_units * unit;
  figures.serial = volume.serial();
  // exFAT keeps no date with its label: there is no "Volume ... created" line.
  VolumeContents contents;
  contents.bad_bytes = std::uint64_t{volume.bad_clusters()} * unit;
  const auto allocated = [&](const ExfatEntry& entry) {
    std::uint64_t clusters = 0;
    volume.StreamClusters(entry, clusters);
    return clusters * unit;
  };
  // The root's clusters, and those of the bitmap and the up-case table it holds, count with
  // the directories', as FAT32's root does: the lines add up to the total.
  contents.directory_bytes = volume.system_clusters() * unit;
  ExfatWalk walk(volume.total_clusters());
  std::vector<ExfatEntry> stack = {volume.Root()};
  std::vector<ExfatEntry> entries;
  while (!stack.empty()) {
    const ExfatEntry folder = stack.back();
    stack.pop_back();
    if (!volume.ReadDirectory(folder, entries, &walk).readable) continue;
    for (const ExfatEntry& entry : entries) {
      if (entry.IsDirectory()) {
        ++contents.directories;
        contents.directory_bytes += allocated(entry);
        stack.push_back(entry);
      } else if ((entry.attributes & (kExfatHidden | kExfatSystem)) != 0) {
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
