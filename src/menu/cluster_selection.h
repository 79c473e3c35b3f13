// The cluster list: one size at a time on row 16, starting on the detected size.
#pragma once

#include "run/run.h"

namespace menu {

/// The sizes offered, positions 1 to 5.
inline constexpr float kClusterSizes[] = {2048, 4096, 8192, 16384, 32768};

/// Runs the cluster list until Enter, which sets `clustersize`, or Esc, which deletes the
/// listing file (raising 53 when none was captured yet) and returns false.
bool ClusterList(run::Run& run);

}  // namespace menu
