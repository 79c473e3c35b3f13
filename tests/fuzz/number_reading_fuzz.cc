// Number reading: any text reads as a number, never NaN and never -0; "&" numbers are never
// negative; and a plain decimal reads exactly as the C library reads it once the skipped
// blanks are gone and a "D" exponent is written "E".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/number_reading.h"
#include "fuzz_check.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// The decimal prefix of the text with blanks, tabs and line feeds taken out, in the form
/// strtod reads; empty when the text does not begin with a decimal number.
std::string PlainDecimal(std::string_view text) {
  std::string packed;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') packed += c;
  }
  std::size_t i = 0;
  std::string out;
  if (i < packed.size() && (packed[i] == '+' || packed[i] == '-')) out += packed[i++];
  bool digits = false;
  while (i < packed.size() && IsDigit(packed[i])) out += packed[i++], digits = true;
  if (i < packed.size() && packed[i] == '.') {
    out += packed[i++];
    while (i < packed.size() && IsDigit(packed[i])) out += packed[i++], digits = true;
  }
  if (!digits) return {};
  if (i < packed.size() && std::string_view("EeDd").find(packed[i]) != std::string_view::npos) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < packed.size() && (packed[j] == '+' || packed[j] == '-')) exponent += packed[j++];
    if (j < packed.size() && IsDigit(packed[j])) {
      while (j < packed.size() && IsDigit(packed[j])) exponent += packed[j++];
      out += exponent;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = analysis::ReadNumber(text);
  FUZZ_CHECK(!std::isnan(value), "a text read as NaN");
  FUZZ_CHECK(value != 0 || !std::signbit(value), "a text read as -0");

  std::size_t first = text.find_first_not_of(" \t\n");
  if (first != std::string_view::npos && text[first] == '&') {
    FUZZ_CHECK(value >= 0, "an & number read as negative");
    return 0;
  }
  const std::string plain = PlainDecimal(text);
  if (plain.empty()) {
    FUZZ_CHECK(value == 0, "a text that holds no number read as one");
    return 0;
  }
  const double expected = std::strtod(plain.c_str(), nullptr);
  // Below the normal range the reading gives 0 where strtod gives a subnormal value.
  if (expected != 0 && std::fabs(expected) < 2.2250738585072014e-308) return 0;
  FUZZ_CHECK(value == expected, "a decimal read other than the C library reads it");
  return 0;
}
