// The formats a volume can be made with, laid out as mkfs.fat and mkfs.exfat lay them out on
// an image or a card: the data area's clusters, what the format's own structures take, the
// cluster size the tools pick, and the command that makes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_system.h"

namespace compare {

using host::FileSystem;

/// A format made on a volume with one cluster size.
struct Layout {
  std::uint64_t clusters = 0;         // the data area's clusters, as the tool lays them out
  std::uint64_t overhead_bytes = 0;   // the volume less the data area's clusters: boot and
                                      // reserved sectors, the FATs, FAT12/16's root region,
                                      // sectors the rounding leaves over
  std::uint64_t system_clusters = 0;  // data-area clusters the format takes before any folder
                                      // (exFAT's bitmap and up-case table); a root that is a
                                      // chain is counted with the folders
  std::uint64_t root_entries = 0;     // FAT12/16: the entries its fixed root holds; 0 where the
                                      // root is a chain of clusters
  bool edge = false;                  // a count some firmware reads as the other FAT type
};

/// The layout that `FormatCommand(fs, cluster_bytes, image)` makes on an image file of
/// `volume_bytes`: mkfs.fat -F 12/16/32 -S 512 -s N, or mkfs.exfat -c N. Nothing where the tool
/// refuses that cluster size there; nor where it makes a FAT32 of fewer than 65,525 clusters,
/// which it does only with a warning and which readers that go by the count take for FAT16;
/// nor an exFAT too small for its own bitmap, up-case table and root, which mkfs.exfat writes
/// all the same and fsck.exfat finds broken. A card's partition is laid out alike where its
/// kernel reports no geometry of its own (mkfs.fat then rounds to its tracks instead) and it
/// starts on a 1 MiB boundary (mkfs.exfat aligns to the disk, not the partition).
std::optional<Layout> LayOut(FileSystem fs, std::uint64_t volume_bytes,
                             std::uint64_t cluster_bytes);

/// The cluster size the tool picks for that format on a volume of that size, given the format
/// and no cluster size (mkfs.fat -F 16, mkfs.exfat); nothing where it makes none, or makes what
/// LayOut refuses. mkfs.fat tries FAT12 and FAT16 from 2 KiB up, so on 4 MiB it makes no FAT16
/// though 512-byte clusters would.
std::optional<std::uint64_t> DefaultCluster(FileSystem fs, std::uint64_t volume_bytes);

/// FAT16's cluster size in the help screen's table (DOS's choice: 16 MiB to below 2 GiB) where
/// it differs from mkfs.fat's pick (DefaultCluster); nothing where the two agree or the table
/// has no row.
std::optional<std::uint64_t> DosDefaultCluster(std::uint64_t volume_bytes);

/// The command that makes that layout on DEVICE: "mkfs.fat -F 32 -S 512 -s 64 DEVICE",
/// "mkfs.exfat -c 32K DEVICE"; the device quoted for a shell where it needs it, and "./" put
/// before one that would read as an option.
std::string FormatCommand(FileSystem fs, std::uint64_t cluster_bytes, std::string_view device);

}  // namespace compare
