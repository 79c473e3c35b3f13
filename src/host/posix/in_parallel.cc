// Work split into pieces, each on a thread of its own, the last piece on the caller's thread.
#include "host/posix/in_parallel.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

namespace host {

void InParallel(std::size_t count, unsigned threads, std::size_t least,
                const std::function<void(std::size_t, std::size_t)>& work) {
  const std::size_t pieces =
      std::clamp<std::size_t>(count / std::max<std::size_t>(least, 1), 1, std::max(threads, 1u));
  const std::size_t size = (count + pieces - 1) / pieces;
  std::vector<std::thread> helpers;
  std::size_t begin = size;
  try {
    helpers.reserve(pieces - 1);
    for (; begin < count; begin += size) {
      const std::size_t end = std::min(count, begin + size);
      helpers.emplace_back([&work, begin, end] { work(begin, end); });
    }
  } catch (const std::system_error&) {
    work(begin, count);  // no more threads: the pieces not handed out are done here
  }
  work(0, std::min(count, size));
  for (std::thread& helper : helpers) helper.join();
}

unsigned ThreadsWithinAddressSpace(unsigned wanted) {
  rlimit space{};
  if (wanted <= 1 || getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
    return wanted;
  // A new thread's stack is as large as the stack limit (2 MiB where it has none).
  constexpr rlim_t kMiB = 1 << 20;
  rlimit stack{};
  rlim_t per_thread = 2 * kMiB;
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
    per_thread = std::max<rlim_t>(stack.rlim_cur, 64 * 1024);
  per_thread += kMiB;
  // The address space taken now: the first figure of /proc/self/statm, in pages.
  unsigned long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "re"); statm != nullptr) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t taken = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlim_t room = space.rlim_cur > taken ? space.rlim_cur - taken : 0;
  const rlim_t more = room / 2 / per_thread;
  return static_cast<unsigned>(std::min<rlim_t>(wanted, 1 + more));
}

}  // namespace host
