// The claims of a walk, and the marks of the chains followed: what a walk learnt, kept for
// those that join it.
#include "host/volume/chain_walk.h"

#include <algorithm>

namespace host {

ClusterClaims::ClusterClaims(std::uint32_t clusters) : clusters_(clusters) {
  const std::size_t words = (std::size_t{clusters} + 2 + 63) / 64;
  claimed_.reset(static_cast<std::uint64_t*>(std::calloc(words, sizeof(std::uint64_t))));
}

bool ClusterClaims::Claim(std::uint32_t first, std::uint64_t count) {
  if (!claimed_) return true;
  bool fresh = true;
  std::uint64_t at = first;
  const std::uint64_t end = std::min<std::uint64_t>(at + count, std::uint64_t{clusters_} + 2);
  while (at < end) {
    // The bits of this word from `at` up to the end of the run or of the word.
    const unsigned from = static_cast<unsigned>(at % 64);
    const std::uint64_t span = std::min<std::uint64_t>(64 - from, end - at);
    const std::uint64_t bits = (span == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << span) - 1)
                               << from;
    std::uint64_t& word = claimed_[at / 64];
    if ((word & bits) != 0) fresh = false;
    word |= bits;
    at += span;
  }
  return fresh;
}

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
