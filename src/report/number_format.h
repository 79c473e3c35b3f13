// How numbers look on the screen and in the log: the plain form and the picture formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace report {

/// A sign position (blank or "-"), the digits, one blank: 123 gives " 123 ".
std::string PlainInteger(std::int64_t value);
/// As PlainInteger, for a single-precision value: 7 significant digits, exponent form for
/// large and small magnitudes (" 1E+07 "), no 0 before the point (" .5 ").
std::string PlainReal(float value);
/// The value in a picture such as "############," or "     ###.#": the exact stored value
/// rounded half up, separators, the overflow mark "%" when it does not fit.
std::string Picture(std::string_view picture, float value);

// The pictures the program uses.
inline constexpr std::string_view kBytesScreen = "############,";
inline constexpr std::string_view kBytesAllocated = "     ############,";
inline constexpr std::string_view kBytesWasted = "    ############,";
inline constexpr std::string_view kPercentScreen = "###.#";
inline constexpr std::string_view kPercent = "     ###.#";
inline constexpr std::string_view kClusterSize = "######";

}  // namespace report
