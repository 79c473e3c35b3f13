// The suggestion: the usual choice (the default of a listed format that holds the files, the
// one of them that leaves most free), unless some size leaves more than the margin's share
// of the volume more free than it; then the largest size within that margin of the most
// free. And the command that formats a volume so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "compare/comparison.h"

namespace compare {

/// Fills the comparison's most free, usual and suggested choices and the format command.
void Suggest(Comparison& c);

/// The FAT16 cluster size the DOS help table gives a partition of that size; nothing from
/// 2 GiB or below 16 MiB.
std::optional<std::uint64_t> HelpTableCluster(std::uint64_t volume_bytes);

/// The command that makes the format at that size on a device, which is written as given.
std::string MkfsCommand(FileSystem fs, std::uint64_t cluster, const std::string& device);

}  // namespace compare
