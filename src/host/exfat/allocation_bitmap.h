// An exFAT volume's allocation bitmap, a bit per cluster: the free space, and whether the
// clusters a file holds are marked in use. Read in pieces and windows, never whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/exfat/cluster_runs.h"

namespace host {

class AllocationBitmap {
 public:
  static constexpr std::size_t kWindowBytes = 4096;
  static constexpr std::size_t kWindows = 256;  // each window's place: its number modulo this

  AllocationBitmap() = default;
  /// The bitmap held by `runs` of the volume, its bits for clusters 2 to `clusters` + 1; the
  /// caller has checked that the runs hold them.
  AllocationBitmap(const VolumeFile& file, const ExfatLayout& layout, ClusterRuns runs);

  /// The clusters marked free, counted in one pass in pieces of 1 MiB that are not kept; a
  /// piece that cannot be read counts none.
  std::uint32_t CountFree() const;
  /// Whether every one of `count` clusters from `first` is marked in use (false too where the
  /// bitmap cannot be read).
  bool AllInUse(std::uint32_t first, std::uint64_t count);

 private:
  /// The byte of the bitmap holding `cluster`'s bit, from its window.
  bool Byte(std::uint32_t cluster, unsigned char& byte);

  const VolumeFile* file_ = nullptr;
  ExfatLayout layout_;
  ClusterRuns runs_;
  std::uint64_t bytes_ = 0;
  std::vector<unsigned char> windows_;  // kWindows of kWindowBytes, filled when first used
  std::vector<std::uint64_t> held_;     // per place: the window's number + 1; 0 for none
  std::vector<bool> readable_;
};

}  // namespace host
