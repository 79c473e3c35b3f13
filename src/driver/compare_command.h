// tallygap --compare: the target read by its form (a DOS target, a FAT or exFAT volume, a Linux
// folder or file), walked once through the host, compared and printed.
#pragma once

#include "driver/compare_options.h"
#include "host/target_system.h"

namespace driver {

/// Runs the comparison the options ask for and returns the exit status: 0, or 1 when folders
/// or the target could not be read.
int RunCompare(const CompareOptions& options, host::TargetSystem& system);

}  // namespace driver
