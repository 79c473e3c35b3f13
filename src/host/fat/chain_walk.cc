// The marks of the chains followed: what a walk learnt, kept for those that join it.
#include "host/fat/chain_walk.h"

namespace host {

FollowedChains::FollowedChains(std::uint32_t clusters, std::uint32_t end_mark)
    : clusters_(clusters), end_mark_(end_mark) {
  const std::size_t words = (std::size_t{clusters} + 2 + 63) / 64;
  followed_.reset(static_cast<std::uint64_t*>(std::calloc(words, sizeof(std::uint64_t))));
}

void FollowedChains::Keep(std::uint32_t total, bool broken) {
  for (const auto& [cluster, step] : new_marks_)
    marks_[cluster] = broken ? kBroken : static_cast<std::uint32_t>(total - step);
  if (joined_ != 0)
    marks_[joined_] = broken ? kBroken : static_cast<std::uint32_t>(total - joined_at_);
}

}  // namespace host
