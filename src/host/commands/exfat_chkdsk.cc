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
  // The root's clusters, and those of the bitmap and the up-case table it holds, count with
  // the directories', as FAT32's root does: the lines add up to the total.
  contents.directory_bytes = volume.system_clusters() * unit;
  // Each folder read as a stream of its entries, none held: only the folders still to walk.
  ExfatWalk walk(volume.total_clusters());
  std::vector<ExfatEntry> stack = {volume.Root()};
  while (!stack.empty()) {
    const ExfatEntry folder = stack.back();
    stack.pop_back();
    volume.VisitDirectory(folder, &walk, [&](const ExfatEntry& entry, bool claimed) {
      if (!claimed) return true;
      const std::uint64_t bytes = entry.clusters * unit;
      if (entry.IsDirectory()) {
        ++contents.directories;
        contents.directory_bytes += bytes;
        stack.push_back(entry);
      } else if ((entry.attributes & (kExfatHidden | kExfatSystem)) != 0) {
        ++contents.hidden_files;
        contents.hidden_bytes += bytes;
      } else {
        ++contents.user_files;
        contents.user_bytes += bytes;
      }
      return true;
    });
  }
  figures.contents = contents;
  return figures;
}

}  // namespace host
