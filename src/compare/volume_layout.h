// The formats a volume can be made with: the clusters left once a format's own structures are
// laid out, what those structures take, and the cluster size the format tools pick.
#pragma once

#include <cstdint>
#include <optional>

#include "host/file_system.h"

namespace compare {

using host::FileSystem;

/// A format made on a volume with one cluster size.
struct Layout {
  std::uint64_t clusters = 0;        // the volume's count of clusters
  std::uint64_t overhead_bytes = 0;  // everything files cannot use
  bool edge = false;                 // a count some firmware reads as the smaller FAT type
};

/// The layout mkfs.fat -S 512 (FAT16, FAT32) or mkfs.exfat makes on `volume_bytes` with
/// clusters of `cluster_bytes`; nothing when that format cannot be made so (a count outside
/// the type's range, or a cluster size the format does not take).
std::optional<Layout> LayOut(FileSystem fs, std::uint64_t volume_bytes,
                             std::uint64_t cluster_bytes);

/// The cluster size the format tools pick for a volume of that size; nothing where they pick
/// none (FAT16 below 16 MiB and from 2 GiB, FAT32 above 2 TiB).
std::optional<std::uint64_t> DefaultCluster(FileSystem fs, std::uint64_t volume_bytes);

}  // namespace compare
