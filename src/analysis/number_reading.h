// Reading a text as a number, the way every value of a command line, report or listing is read.
#pragma once

#include <cmath>
#include <string_view>

#include "host/dos_error.h"

namespace analysis {

/// Blanks, tabs and line feeds are skipped wherever they stand (also between digits); then an
/// optional sign, digits, an optional decimal point with digits and an optional exponent;
/// "&H" brings hexadecimal digits, "&O" or "&" alone octal ones. Reading stops at the first
/// character that cannot continue the number; a text that does not begin with one reads as 0.
double ReadNumber(std::string_view text);

/// The nearest single-precision value; raises 6 (overflow) when the magnitude is beyond it.
/// Inline: every line of a listing and every sum of the pass goes through it.
inline float StoreSingle(double value) {
  // Half-way between the largest single and the next power of two: from here on the nearest
  // single would be infinite.
  constexpr double kBeyondSingle = 0x1.ffffffp127;
  if (std::fabs(value) >= kBeyondSingle) throw host::DosError(host::kOverflow);
  return static_cast<float>(value);
}

}  // namespace analysis
