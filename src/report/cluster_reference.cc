// The reference table's rows as text, and its FAT16 column read for a partition size.
#include "report/cluster_reference.h"

namespace report {
namespace {

// Turns table rows into fixed-width text and looks up a partition's FAT16 cluster size. Both paths
// treat a cluster size of 0 as "not used": the text shows dashes, the lookup skips the row.
std::string PaddedLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string PaddedRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string ReferenceRowText(const ReferenceRow& row) {
  const std::string fat16 = row.fat16 == 0 ? "-----" : std::to_string(row.fat16);
  const std::string fat32 = row.fat32 == 0 ? "----" : std::to_string(row.fat32);
  // The widths put FAT16 at offset 9 + 6 + 17 = 32 and FAT32 at 32 + 23 = 55.
  return PaddedLeft(std::to_string(row.from_mib), 9) + " to < " +
         PaddedRight(std::to_string(row.to_mib), 17) + PaddedRight(fat16, 23) + fat32;
}

std::optional<std::uint64_t> ReferenceFat16Cluster(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  for (const ReferenceRow& row : kReferenceRows) {
    if (row.fat16 != 0 && bytes >= row.from_mib * kMiB && bytes < row.to_mib * kMiB)
      return row.fat16;
  }
  return std::nullopt;
}

}  // namespace report
