// The cluster sizes compared.
#include "compare/size_sums.h"

namespace compare {

int IndexOfCluster(std::uint64_t cluster) {
  for (int i = 0; i < kClusterSizes; ++i) {
    if (ClusterAt(i) == cluster) return i;
  }
  return -1;
}

}  // namespace compare
