// Reading a text as a number, the way every value of a command line, report or listing is read.
#pragma once

#include <string_view>

namespace analysis {

/// Blanks, tabs and line feeds are skipped wherever they stand (also between digits); then an
/// optional sign, digits, an optional decimal point with digits and an optional exponent;
/// "&H" brings hexadecimal digits, "&O" or "&" alone octal ones. Reading stops at the first
/// character that cannot continue the number; a text that does not begin with one reads as 0.
double ReadNumber(std::string_view text);

/// The nearest single-precision value; raises 6 (overflow) when the magnitude is beyond it.
float StoreSingle(double value);

}  // namespace analysis
