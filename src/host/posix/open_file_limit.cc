#include "host/posix/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "host/host.h"

namespace host {

void EnsureOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  constexpr rlim_t kComfortable = 16;
  if (limit.rlim_cur < kComfortable && limit.rlim_max > limit.rlim_cur) {
    rlimit raised = limit;
    raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, kComfortable);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur >= kFewestDescriptors) return;
  throw HostFailure{"TALLYGAP needs " + std::to_string(kFewestDescriptors) +
                    " files open at once; this process may open " + std::to_string(limit.rlim_cur) +
                    " (ulimit -n)."};
}

}  // namespace host
