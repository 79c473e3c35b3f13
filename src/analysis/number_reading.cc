// Reading a text as a number: decimal with point and exponent, or "&H" / "&O" radix digits.
//
// Choices where the reading is open:
// - The exponent letter is E or D, in either case, as BASIC writes single and double
//   exponents; an exponent letter without digits after it (and its sign) is ignored, so "1E"
//   and "1E+" read as 1.
// - "&H" and "&O" digits read as an unsigned magnitude, however many there are; a sign stands
//   only in front of a decimal number.
// - A decimal value beyond the range of a double reads as plus or minus infinity, one too
//   small for it as 0. The decimal digits are converted exactly once, correctly rounded.
#include "analysis/number_reading.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>

namespace analysis {
namespace {

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

/// Walks the text, passing over blanks, tabs and line feeds wherever they stand.
class Scan {
 public:
  explicit Scan(std::string_view text) : text_(text) {}
  /// The next character that counts, or '\0' at the end.
  char Peek() {
    while (pos_ < text_.size() && IsSkipped(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void Take() { ++pos_; }
  std::size_t position() const { return pos_; }
  void Rewind(std::size_t position) { pos_ = position; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

int RadixDigit(char c, int radix) {
  int value = radix;
  if (IsDigit(c)) value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < radix ? value : -1;
}

double ReadRadix(Scan& scan) {
  int radix = 8;
  const char letter = scan.Peek();
  if (letter == 'H' || letter == 'h') radix = 16;
  if (letter == 'H' || letter == 'h' || letter == 'O' || letter == 'o') scan.Take();
  double value = 0;
  for (int digit = RadixDigit(scan.Peek(), radix); digit >= 0;
       digit = RadixDigit(scan.Peek(), radix)) {
    value = value * radix + digit;
    scan.Take();
  }
  return value;
}

/// Reads an exponent after its letter; false (and nothing taken) when no digit follows.
bool ReadExponent(Scan& scan, long& exponent) {
  const std::size_t start = scan.position();
  bool negative = false;
  if (scan.Peek() == '+' || scan.Peek() == '-') {
    negative = scan.Peek() == '-';
    scan.Take();
  }
  if (!IsDigit(scan.Peek())) {
    scan.Rewind(start);
    return false;
  }
  constexpr long kFar = 100000;  // far beyond any double; keeps the sum from overflowing
  exponent = 0;
  for (; IsDigit(scan.Peek()); scan.Take()) {
    if (exponent < kFar) exponent = exponent * 10 + (scan.Peek() - '0');
  }
  if (negative) exponent = -exponent;
  return true;
}

double ReadDecimal(Scan& scan) {
  bool negative = false;
  if (scan.Peek() == '+' || scan.Peek() == '-') {
    negative = scan.Peek() == '-';
    scan.Take();
  }
  std::string mantissa;
  long integer_digits = 0;  // significant digits before the point
  long fraction_zeros = 0;  // zeros after the point before the first significant digit
  bool significant = false;
  bool point = false;
  for (char c = scan.Peek(); IsDigit(c) || (c == '.' && !point); c = scan.Peek()) {
    if (c == '.') {
      point = true;
    } else if (c != '0' || !mantissa.empty() || point) {
      if (!point) ++integer_digits;
      if (c != '0') significant = true;
      if (point && !significant) ++fraction_zeros;
      mantissa += c;
    }
    if (c == '.') mantissa += c;
    scan.Take();
  }
  if (mantissa.find_first_not_of("0.") == std::string::npos) return 0;
  long exponent = 0;
  const char letter = scan.Peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    scan.Take();
    if (!ReadExponent(scan, exponent)) exponent = 0;
  }
  const std::string text = mantissa + "e" + std::to_string(exponent);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // The magnitude is that of the first significant digit: ".000005E3" is small, not large.
    const long magnitude = integer_digits > 0 ? integer_digits : -fraction_zeros;
    value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace

double ReadNumber(std::string_view text) {
  Scan scan(text);
  double value = 0;
  if (scan.Peek() == '&') {
    scan.Take();
    value = ReadRadix(scan);
  } else {
    value = ReadDecimal(scan);
  }
  return value == 0 ? 0.0 : value;
}

}  // namespace analysis
