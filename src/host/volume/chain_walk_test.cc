// The chain walks against a plain walk that remembers every cluster it passed, on random FATs
// full of loops, cross-links, free and bad clusters and numbers outside the volume.
#include "host/volume/chain_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace host {
namespace {

constexpr std::uint32_t kEnd = 0xFFF8;

// The length of the chain from `first`, or -1 when it loops or meets a cluster outside 2 ...
// clusters + 1.
std::int64_t PlainLength(const std::vector<std::uint32_t>& fat, std::uint32_t first) {
  const auto clusters = static_cast<std::uint32_t>(fat.size() - 2);
  std::vector<bool> passed(fat.size());
  std::int64_t length = 0;
  for (std::uint32_t cluster = first; cluster < kEnd; cluster = fat[cluster], ++length) {
    if (cluster < 2 || cluster >= clusters + 2 || passed[cluster]) return -1;
    passed[cluster] = true;
  }
  return length;
}

// A number below `bound`.
std::uint32_t Below(std::mt19937& random, std::uint32_t bound) {
  return static_cast<std::uint32_t>(random() % bound);
}

// A FAT of long runs (so that the marks come into play) joined, looped and broken at random.
std::vector<std::uint32_t> RandomFat(std::mt19937& random, std::uint32_t clusters) {
  std::vector<std::uint32_t> fat(clusters + 2, 0);
  for (std::uint32_t c = 2; c < clusters + 2; ++c) {
    const std::uint32_t roll = Below(random, 10000);
    if (roll < 9980)
      fat[c] = c + 1 < clusters + 2 ? c + 1 : kEnd;  // on along a run
    else if (roll < 9988)
      fat[c] = 2 + Below(random, clusters);  // anywhere: a cross-link or a loop
    else if (roll < 9993)
      fat[c] = kEnd + Below(random, 8);
    else if (roll < 9995)
      fat[c] = 0;  // free
    else if (roll < 9997)
      fat[c] = 0xFFF7;  // bad
    else
      fat[c] = clusters + 2 + Below(random, 100);  // outside
  }
  return fat;
}

TEST(ChainWalkTest, LengthsAgreeWithAWalkThatRemembersEveryCluster) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const std::uint32_t clusters = 100 + Below(random, 20000);
    const std::vector<std::uint32_t> fat = RandomFat(random, clusters);
    FollowedChains chains(clusters, kEnd);
    ASSERT_TRUE(chains.Ready());
    std::uint64_t steps = 0;
    for (int walk = 0; walk < 200; ++walk) {
      const std::uint32_t first =
          Below(random, 8) == 0 ? Below(random, clusters + 10) : 2 + Below(random, clusters);
      std::uint32_t length = 0;
      const std::int64_t expected = PlainLength(fat, first);
      ASSERT_EQ(chains.Length(
                    first, [&](std::uint32_t c) { return fat[c]; }, length, steps),
                expected >= 0)
          << "round " << round << ", from " << first;
      if (expected >= 0) {
        ASSERT_EQ(length, expected) << "round " << round << ", from " << first;
      }
    }
    // Each cluster once, a stretch up to the next mark per walk, and a loop's laps.
    EXPECT_LE(steps, 4 * std::uint64_t{clusters} + 200 * (FollowedChains::kMarkStride + 8));
  }
}

TEST(ChainWalkTest, LoopWatchFindsEveryLoopWithinAFewLengths) {
  for (std::uint32_t lead : {0u, 1u, 5u, 1000u}) {
    for (std::uint32_t loop : {1u, 2u, 3u, 7u, 64u, 65u, 5000u}) {
      LoopWatch watch;
      std::uint64_t steps = 0;
      // Clusters 2 ... lead + 1 lead into the loop of the next `loop` clusters.
      std::uint32_t cluster = 2;
      while (watch.Passes(cluster)) {
        ++steps;
        ++cluster;
        if (cluster == 2 + lead + loop) cluster = 2 + lead;
      }
      EXPECT_LE(steps, 3 * std::uint64_t{lead + loop} + 2) << lead << "+" << loop;
    }
  }
}

// Runs claimed at random against a plain set of the clusters taken: a run crosses the others
// exactly when it takes one of theirs, across the words of the bits and at their edges.
TEST(ChainWalkTest, ClaimsFindEveryRunThatCrossesAnother) {
  std::mt19937 random(11);
  constexpr std::uint32_t kClusters = 1000;
  ClusterClaims claims(kClusters);
  ASSERT_TRUE(claims.Ready());
  std::vector<bool> taken(kClusters + 2);
  for (int run = 0; run < 400; ++run) {
    const std::uint32_t first = 2 + Below(random, kClusters);
    const std::uint64_t count =
        std::min<std::uint64_t>(1 + Below(random, 130), kClusters + 2 - first);
    bool crosses = false;
    for (std::uint64_t c = first; c < first + count; ++c) {
      crosses = crosses || taken[c];
      taken[c] = true;
    }
    ASSERT_EQ(claims.Claim(first, count), !crosses) << first << "+" << count;
  }
}

}  // namespace
}  // namespace host
