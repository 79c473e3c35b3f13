// Sizes given on the command line, read as coreutils reads them: "4G", "512", "2GiB", "32KB".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace compare {

/// Digits, then optionally K, M, G or T (powers of 1024, also with "iB"), or KB, MB, GB, TB
/// (powers of 1000), in either case. Nothing for any other text, 0 or a size past 2^63.
std::optional<std::uint64_t> ReadSizeArgument(std::string_view text);

}  // namespace compare
