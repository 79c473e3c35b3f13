// How the comparison's figures read: IEC units to three figures, bytes grouped by thousands,
// cluster sizes, tenths of a percent.
#pragma once

#include <cstdint>
#include <string>

namespace compare {

/// "512 B", "4.02 GiB", "351 MiB", "27.1 GiB".
std::string IecBytes(std::uint64_t bytes);
/// "1,234,567".
std::string GroupedBytes(std::uint64_t bytes);
/// A cluster size exactly: "512 B", "4 KiB", "32 MiB".
std::string ClusterName(std::uint64_t cluster);
/// Tenths of a percent with "." and one decimal: 123 gives "12.3".
std::string Tenths(std::uint64_t tenths);
/// A percent as --margin takes it, in its shortest form: "1", "0.5", "12.125".
std::string MarginFigure(double percent);

}  // namespace compare
