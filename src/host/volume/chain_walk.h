// Walks along cluster chains: the loop check of one walk, the cross-link check of many, and
// the lengths of many chains measured so that each cluster is followed once over all of them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace host {

/// Brent's method: the walk keeps one cluster it passed, moved up to where it is after 1, 2,
/// 4, 8 ... steps; once that cluster lies on a loop and the stride is as long as the loop, the
/// walk comes back to it. So a loop is found within a few times the chain's length, with no
/// memory per cluster.
class LoopWatch {
 public:
  /// False when the walk has come back to the cluster kept: it loops.
  bool Passes(std::uint32_t cluster) {
    if (cluster == kept_) return false;
    if (++since_kept_ == stride_) {
      kept_ = cluster;
      stride_ *= 2;
      since_kept_ = 0;
    }
    return true;
  }

 private:
  std::uint32_t kept_ = 0;  // none yet: 0 is never one of a chain
  std::uint64_t stride_ = 1;
  std::uint64_t since_kept_ = 0;
};

/// The clusters the chains and runs of one walk hold, a bit per cluster: a chain that takes a
/// cluster another took crosses it (cross-linked files, a file inside a folder's clusters).
class ClusterClaims {
 public:
  /// Clusters 2 to `clusters` + 1.
  explicit ClusterClaims(std::uint32_t clusters);
  /// False when the bits could not be had: nothing is checked then.
  bool Ready() const { return claimed_ != nullptr; }
  /// Claims `count` clusters from `first` (all inside the volume); false when one of them was
  /// claimed before. They are claimed all the same.
  bool Claim(std::uint32_t first, std::uint64_t count);

 private:
  std::uint32_t clusters_;
  std::unique_ptr<std::uint64_t[], decltype(&std::free)> claimed_{nullptr, &std::free};
};

/// The lengths of chains measured one after another, as CHKDSK measures every file's. A bit
/// per cluster marks those followed; every kMarkStride-th new cluster of a walk, and the
/// cluster where it joined a walk before, keeps the length from there to the end. A chain that
/// joins one followed before (cross-linked files, or entries pointing into one chain) meets such
/// a mark within kMarkStride clusters and takes its length from it, so no image costs more steps
/// than its clusters and kMarkStride per chain.
class FollowedChains {
 public:
  static constexpr std::uint64_t kMarkStride = 1024;

  /// Clusters 2 to `clusters` + 1; a cluster number of `end_mark` or above ends a chain.
  FollowedChains(std::uint32_t clusters, std::uint32_t end_mark);
  /// False when the bits could not be had: measure without them.
  bool Ready() const { return followed_ != nullptr; }
  /// The length of the chain from `first`, `next(cluster)` giving each cluster's entry and
  /// `steps` counting them; false when it loops, leaves the volume or meets a free or bad
  /// cluster.
  template <typename Next>
  bool Length(std::uint32_t first, Next next, std::uint32_t& length, std::uint64_t& steps);

 private:
  static constexpr std::uint32_t kBroken = 0xFFFFFFFF;
  bool Followed(std::uint32_t cluster) const {
    return (followed_[cluster / 64] >> (cluster % 64) & 1u) != 0;
  }
  void Follow(std::uint32_t cluster) {
    followed_[cluster / 64] |= std::uint64_t{1} << (cluster % 64);
  }
  void Keep(std::uint32_t total, bool broken);

  std::uint32_t clusters_;
  std::uint32_t end_mark_;
  // Pages of the bits that stay 0 take no memory: calloc, not written on allocation.
  std::unique_ptr<std::uint64_t[], decltype(&std::free)> followed_{nullptr, &std::free};
  std::unordered_map<std::uint32_t, std::uint32_t> marks_;          // the length on, or kBroken
  std::vector<std::pair<std::uint32_t, std::uint64_t>> new_marks_;  // cluster, its step
  std::uint32_t joined_ = 0;  // where the walk met a cluster followed before; 0 for nowhere
  std::uint64_t joined_at_ = 0;
};

template <typename Next>
bool FollowedChains::Length(std::uint32_t first, Next next, std::uint32_t& length,
                            std::uint64_t& steps) {
  new_marks_.clear();
  joined_ = 0;
  LoopWatch watch;
  std::uint64_t walked = 0;
  std::uint32_t tail = 0;  // the length on from where the walk stopped, or kBroken
  for (std::uint32_t cluster = first; cluster < end_mark_; ++walked, ++steps) {
    if (cluster < 2 || cluster >= clusters_ + 2 || !watch.Passes(cluster)) {
      tail = kBroken;
      break;
    }
    if (!Followed(cluster)) {
      Follow(cluster);
      if (walked > 0 && walked % kMarkStride == 0) new_marks_.push_back({cluster, walked});
    } else {
      const auto mark = marks_.find(cluster);
      if (mark != marks_.end()) {
        tail = mark->second;
        break;
      }
      if (joined_ == 0) {
        joined_ = cluster;
        joined_at_ = walked;
      }
    }
    cluster = next(cluster);
  }
  const bool broken = tail == kBroken;
  const std::uint64_t total = broken ? 0 : walked + tail;
  Keep(static_cast<std::uint32_t>(total), broken);
  length = static_cast<std::uint32_t>(total);
  return !broken;
}

}  // namespace host
