// The drive-count probe: the last drive letter the system provides, from the LASTDRIVE line of
// c:\config.sys.
#pragma once

#include "host/host.h"

namespace probes {

/// A letter code from 68 ("D") to 90 ("Z"): the last valid LASTDRIVE setting of
/// c:\config.sys, or 90 when there is none or the file cannot be opened. An error while the
/// lines are read is raised to the trap in force.
int DriveCount(host::Host& host);

}  // namespace probes
