// tallygap --compare: the target read by its form (a DOS target, a FAT volume, a Linux folder
// or file), walked once through the host, compared and printed.
#pragma once

#include "host/target_system.h"

namespace driver {

/// Runs the comparison the arguments ask for and returns the exit status: 0, 1 when folders
/// or the target could not be read, 2 for a usage error.
int RunCompare(int argc, char** argv, host::TargetSystem& system);

}  // namespace driver
