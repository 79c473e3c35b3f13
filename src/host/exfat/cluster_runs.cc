// Reads across the runs of a stream, one pread per run touched.
#include "host/exfat/cluster_runs.h"

#include <algorithm>

namespace host {

// Builds a stream's runs cluster by cluster and maps stream positions back onto them. The runs'
// order is the stream's order, so clusters must be added in the sequence in which the stream uses
// them.
void AddCluster(ClusterRuns& runs, std::uint32_t cluster) {
  // With a run of 3 from 5, cluster 8 lengthens it, while 10 starts a new one.
  if (!runs.empty() && runs.back().first + runs.back().count == cluster) {
    ++runs.back().count;
  } else {
    runs.push_back({cluster, 1});
  }
}

std::uint64_t ClusterCount(const ClusterRuns& runs) {
  std::uint64_t count = 0;
  for (const ClusterRun& run : runs) count += run.count;
  return count;
}

bool ReadRuns(const VolumeFile& file, const ExfatLayout& layout, const ClusterRuns& runs,
              std::uint64_t position, void* into, std::size_t size) {
  auto* out = static_cast<unsigned char*>(into);
  const std::uint64_t cluster_bytes = layout.cluster_bytes();
  std::uint64_t run_start = 0;  // the stream's byte where the run begins
  for (const ClusterRun& run : runs) {
    if (size == 0) return true;
    const std::uint64_t run_bytes = run.count * cluster_bytes;
    // With runs of 8192 and 12288 bytes, 100 bytes at 8150 take 42 from the first and 58 from the
    // second.
    if (position < run_start + run_bytes) {
      const std::uint64_t within = position - run_start;
      const auto piece =
          static_cast<std::size_t>(std::min<std::uint64_t>(size, run_bytes - within));
      if (!file.ReadAt(layout.ClusterOffset(run.first) + within, out, piece)) return false;
      out += piece;
      size -= piece;
      position += piece;
    }
    run_start += run_bytes;
  }
  // Bytes left over mean the runs ended early; the buffer may then be partly filled.
  return size == 0;
}

}  // namespace host
