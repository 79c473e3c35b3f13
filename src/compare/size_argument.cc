// The reading of size arguments.
#include "compare/size_argument.h"

#include <limits>
#include <string>

namespace compare {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::optional<std::uint64_t> ReadSizeArgument(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  std::string suffix;
  for (const char c : text.substr(digits)) suffix += Upper(c);
  std::uint64_t unit = 1;
  if (!suffix.empty()) {
    const std::string_view powers = "KMGT";
    const std::size_t power = powers.find(suffix[0]);
    if (power == std::string_view::npos) return std::nullopt;
    const std::string_view rest = std::string_view(suffix).substr(1);
    std::uint64_t base = 0;
    if (rest.empty() || rest == "IB") {
      base = 1024;
    } else if (rest == "B") {
      base = 1000;
    } else {
      return std::nullopt;
    }
    for (std::size_t i = 0; i <= power; ++i) unit *= base;
  }
  constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max();
  if (value == 0 || value > kMost / unit) return std::nullopt;
  return value * unit;
}

}  // namespace compare
