// The clusters that hold a stream of an exFAT volume (a file, a folder, the bitmap), as runs
// of neighbouring clusters, and reads at a position of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/exfat/boot_region.h"
#include "host/volume/volume_file.h"

namespace host {

/// `count` neighbouring clusters from `first`.
struct ClusterRun {
  std::uint32_t first = 0;
  std::uint64_t count = 0;
};

using ClusterRuns = std::vector<ClusterRun>;

/// Adds a cluster to the runs, lengthening the last where it follows it.
void AddCluster(ClusterRuns& runs, std::uint32_t cluster);

/// The clusters of the runs, all told.
std::uint64_t ClusterCount(const ClusterRuns& runs);

/// Reads `size` bytes at byte `position` of the stream the runs hold; false when they lie
/// beyond its clusters or cannot be read.
bool ReadRuns(const VolumeFile& file, const ExfatLayout& layout, const ClusterRuns& runs,
              std::uint64_t position, void* into, std::size_t size);

}  // namespace host
