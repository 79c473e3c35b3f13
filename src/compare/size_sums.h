// The one-pass sums over file sizes for every cluster size at once, exact in 64 bits.
#pragma once

#include <array>
#include <cstdint>

namespace compare {

/// The cluster sizes compared: 512 bytes to 32 MiB, each twice the one before.
inline constexpr int kClusterSizes = 17;
constexpr std::uint64_t ClusterAt(int index) {
  return std::uint64_t{512} << index;
}
/// The index of a cluster size; -1 for one not compared.
int IndexOfCluster(std::uint64_t cluster);

/// Per cluster size, the bytes the files take and how many take at most one cluster.
struct SizeSums {
  std::array<std::uint64_t, kClusterSizes> allocated{};
  std::array<std::uint64_t, kClusterSizes> short_files{};
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;

  /// One file; an empty one takes no cluster and counts nothing.
  void Add(std::uint64_t size) {
    if (size == 0) return;
    ++files;
    bytes += size;
    for (int i = 0; i < kClusterSizes; ++i) {
      const int shift = 9 + i;
      const std::uint64_t clusters = ((size - 1) >> shift) + 1;
      allocated[static_cast<std::size_t>(i)] += clusters << shift;
      short_files[static_cast<std::size_t>(i)] += clusters == 1 ? 1 : 0;
    }
  }
  std::uint64_t Wasted(int index) const {
    return allocated[static_cast<std::size_t>(index)] - bytes;
  }
};

}  // namespace compare
