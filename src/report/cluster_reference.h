// The reference table of the cluster size FAT16 and FAT32 use for each partition size, as the
// help screens show it and as the comparison reads DOS's choice from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace report {

/// One row: partitions from `from_mib` to below `to_mib` (1 Mbyte = 1,048,576 bytes), and the
/// cluster bytes of each FAT type there, 0 where that type is not used.
struct ReferenceRow {
  std::uint64_t from_mib = 0;
  std::uint64_t to_mib = 0;
  std::uint64_t fat16 = 0;
  std::uint64_t fat32 = 0;
};

inline constexpr std::array<ReferenceRow, 9> kReferenceRows{{
    {16, 128, 2048, 0},
    {128, 256, 4096, 0},
    {256, 512, 8192, 0},
    {512, 1024, 16384, 4096},
    {1024, 2048, 32768, 4096},
    {2048, 8192, 0, 4096},
    {8192, 16384, 0, 8192},
    {16384, 32768, 0, 16384},
    {32768, 65536, 0, 32768},
}};

/// The row as the table prints it: "       16 to < 128              2048                   ----".
std::string ReferenceRowText(const ReferenceRow& row);

/// The FAT16 cluster bytes the table gives a partition of `bytes`; nothing outside its rows.
std::optional<std::uint64_t> ReferenceFat16Cluster(std::uint64_t bytes);

}  // namespace report
