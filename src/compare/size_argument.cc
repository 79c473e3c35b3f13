// The reading of size arguments.
#include "compare/size_argument.h"

#include <limits>

#include "host/text.h"

namespace compare {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The bytes a unit suffix stands for; nothing for a suffix that is none.
std::optional<std::uint64_t> UnitOf(std::string_view suffix) {
  if (suffix.empty()) return 1;
  // The place in "KMGT" is one less than the power. Only this first letter may be in either case:
  // "k" and "kiB" count in 1024, "kB" in 1000, and "kb" is refused.
  const std::size_t power = std::string_view("KMGT").find(host::UpperAscii(suffix[0]));
  if (power == std::string_view::npos) return std::nullopt;
  const std::string_view rest = suffix.substr(1);
  std::uint64_t base = 0;
  if (rest.empty() || rest == "iB") {
    base = 1024;
  } else if (rest == "B") {
    base = 1000;
  } else {
    return std::nullopt;
  }
  std::uint64_t unit = 1;
  // Runs power + 1 times: "M" is at 1, so 1024 is multiplied in twice, giving 1048576.
  for (std::size_t i = 0; i <= power; ++i) unit *= base;
  return unit;
}

}  // namespace

std::optional<std::uint64_t> ReadSizeArgument(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  // Any 19 digits fit in 64 unsigned bits, so the loop below cannot overflow. Leading zeros count
  // towards the 19.
  if (digits == 0 || digits > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  const std::optional<std::uint64_t> unit = UnitOf(text.substr(digits));
  if (!unit) return std::nullopt;
  constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max();
  // Dividing the limit avoids a product that could wrap: 8388607T passes, 8388608T is refused.
  if (value == 0 || value > kMost / *unit) return std::nullopt;
  return value * *unit;
}

// Looser than ReadSizeArgument: signs, one fraction and any letters pass, so "-5" and "1.5G" look
// like sizes though that function refuses them.
bool LooksLikeSize(std::string_view text) {
  text = host::TrimBlanks(text);
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty() || !IsDigit(text[0])) return false;
  std::size_t at = 0;
  while (at < text.size() && IsDigit(text[at])) ++at;
  if (at + 1 < text.size() && (text[at] == '.' || text[at] == ',') && IsDigit(text[at + 1])) {
    at += 2;
  }
  for (; at < text.size(); ++at) {
    if (!IsDigit(text[at]) && !host::IsAsciiLetter(text[at])) return false;
  }
  return true;
}

}  // namespace compare
