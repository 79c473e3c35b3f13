// Work split into pieces, each on a thread of its own, the last piece on the caller's thread.
#include "host/posix/in_parallel.h"

#include <algorithm>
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

}  // namespace host
