// The figures' text forms.
#include "compare/units.h"

#include <array>
#include <cstddef>
#include <cstdio>

namespace compare {

// Turns byte counts, cluster sizes and percentages into display text, one independent function per
// form, with no shared state. IecBytes rounds to about three figures, while ClusterName moves to a
// larger unit only when the division is exact, so no digit is lost.
std::string IecBytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (true) {
    // The limits sit where rounding would add a digit: 9.996 prints as 10.0, not 10.00.
    const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
    // A figure that rounds to 1,000 or more reads better in the next unit ("0.98 MiB").
    if (value >= 999.5 && unit + 1 < std::size(kUnits)) {
      value /= 1024;
      ++unit;
      continue;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.*f %s", decimals, value, kUnits[unit]);
    return text.data();
  }
}

std::string GroupedBytes(std::uint64_t bytes) {
  std::string digits = std::to_string(bytes);
  // Working from the right keeps the positions still to come valid. The signed index ends the loop
  // at 0, so 123456 gets no leading comma.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

std::string ClusterName(std::uint64_t cluster) {
  if (cluster < 1024 || cluster % 1024 != 0) return std::to_string(cluster) + " B";
  if (cluster < 1024 * 1024 || cluster % (1024 * 1024) != 0)
    return std::to_string(cluster / 1024) + " KiB";
  return std::to_string(cluster / (1024 * 1024)) + " MiB";
}

std::string Tenths(std::uint64_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string MarginFigure(double percent) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%g", percent);
  return text.data();
}

}  // namespace compare
