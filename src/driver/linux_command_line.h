// The Linux way in: a command line of GNU options (--help, --version, --compare and its
// options), told apart from the DOS command line of Command Mode and Menu Mode.
#pragma once

#include "host/target_system.h"

namespace driver {

/// Whether the arguments are a Linux command line: the first begins with "--" (but is not
/// "--" alone) or is -h, -V or both, or one before a "--" names an option of the comparison
/// ("tallygap photos --compare"). Every other command line is DOS's.
bool IsLinuxCommandLine(int argc, char** argv);

/// The first argument of the DOS command line: a first "--" ends the Linux options, and what
/// follows it is DOS's ("tallygap -- /?").
int DosArgumentsStart(int argc, char** argv);

/// Runs a Linux command line and returns the exit status: the help or the version (0), a
/// comparison (0, or 1 when folders or the target could not be read), or a usage error (2),
/// said in one line and a hint on standard error.
int RunLinuxCommandLine(int argc, char** argv, host::TargetSystem& system);

}  // namespace driver
