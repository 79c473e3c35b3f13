// The reference table's rows as the help screens print them, and its FAT16 column by size.
#include "report/cluster_reference.h"

#include <gtest/gtest.h>

namespace report {
namespace {

// Checks the reference table from both sides: each row's printed text, character for character,
// and the FAT16 lookup at the edges of the rows. Changing a row, a padding width or a range
// comparison shows up here.
TEST(ClusterReference, RowsPrintAsTheTableStands) {
  const char* const expected[] = {
      "       16 to < 128              2048                   ----",
      "      128 to < 256              4096                   ----",
      "      256 to < 512              8192                   ----",
      "      512 to < 1024             16384                  4096",
      "     1024 to < 2048             32768                  4096",
      "     2048 to < 8192             -----                  4096",
      "     8192 to < 16384            -----                  8192",
      "    16384 to < 32768            -----                  16384",
      "    32768 to < 65536            -----                  32768",
  };
  // An assertion that stops the test, because the loop indexes `expected` by the table's size.
  ASSERT_EQ(std::size(expected), kReferenceRows.size());
  for (std::size_t i = 0; i < kReferenceRows.size(); ++i) {
    EXPECT_EQ(ReferenceRowText(kReferenceRows[i]), expected[i]);
  }
}

TEST(ClusterReference, Fat16ColumnHoldsFrom16MiBToBelow2GiB) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // Sizes sit on either side of row limits: one byte below 128 MiB still gives 2048, exactly 128
  // MiB gives 4096. From 2048 MiB on, rows have no FAT16 size, so the lookup yields nothing.
  const struct {
    std::uint64_t bytes;
    std::optional<std::uint64_t> cluster;
  } cases[] = {
      {16 * kMiB - 1, std::nullopt}, {16 * kMiB, 2048},
      {128 * kMiB - 1, 2048},        {128 * kMiB, 4096},
      {1024 * kMiB, 32768},          {2048 * kMiB - 1, 32768},
      {2048 * kMiB, std::nullopt},   {65536 * kMiB, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReferenceFat16Cluster(c.bytes), c.cluster) << c.bytes;
}

}  // namespace
}  // namespace report
