// The open-file limit raised when it is low, and a run refused when too few files may be open.
#include "host/posix/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "host/host.h"

namespace host {

// Raises the soft limit where it is low, then checks the limit in force against the minimum; an
// unreadable or unlimited one passes unchecked.
void EnsureOpenFileLimit(unsigned long volume_drives) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const rlim_t comfortable = 16 + volume_drives;
  // With 2 volume drives, a soft limit of 8 and a hard one of 11, the target 18 is capped at 11,
  // which is still under the 12 needed, so the call throws.
  if (limit.rlim_cur < comfortable && limit.rlim_max > limit.rlim_cur) {
    rlimit raised = limit;
    raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, comfortable);
    // The local copy changes only on success, so the check below and its message use the real
    // limit.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const unsigned long needed = kFewestDescriptors + volume_drives;
  if (limit.rlim_cur >= needed) return;
  const std::string held = volume_drives == 0 ? ""
                                              : ", " + std::to_string(volume_drives) +
                                                    " of them for the FAT volume " +
                                                    (volume_drives == 1 ? "drive" : "drives");
  throw HostFailure{"TALLYGAP needs " + std::to_string(needed) + " files open at once" + held +
                    "; this process may open " + std::to_string(limit.rlim_cur) + " (ulimit -n)."};
}

}  // namespace host
