// Sizes given on the command line, read as coreutils reads them: "4G", "512", "2GiB", "32KB".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace compare {

/// Digits, then optionally K, M, G or T (in either case) alone or with "iB" (powers of 1024),
/// or with "B" (powers of 1000): "4k", "4KiB", "4GB". Nothing for any other text ("4Gb",
/// " 4G", "+4G"), 0 or a size past 2^63.
std::optional<std::uint64_t> ReadSizeArgument(std::string_view text);

/// Whether the text is written as a size is, if perhaps a malformed one: blanks, a sign,
/// digits, a decimal part, then letters and digits (" 4G", "+4G", "-1", "4Gb", "4.5G",
/// "1e9"), not a name such as "2024.img" or "card-4G.img".
bool LooksLikeSize(std::string_view text);

}  // namespace compare
