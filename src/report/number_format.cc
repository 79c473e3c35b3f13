// The plain number form and the picture formats, worked on the exact decimal digits of the
// stored single-precision value.
#include "report/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace report {
namespace {

/// A non-negative value as decimal digits: 0.d1d2d3... x 10^point. No leading or trailing
/// zeros; zero has no digits.
struct Decimal {
  std::string digits;
  int point = 0;
};

/// Every digit of a finite float (a float widened to double is exact, and 120 places are more
/// than the longest expansion a float has).
Decimal Exact(float magnitude) {
  Decimal d;
  if (magnitude == 0) return d;
  char text[160];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(magnitude),
                                    std::chars_format::scientific, 120);
  const std::string_view all(text, static_cast<std::size_t>(result.ptr - text));
  const std::size_t e = all.find('e');
  d.digits.assign(1, all[0]);
  d.digits.append(all.substr(2, e - 2));
  d.point = std::atoi(std::string(all.substr(e + 1)).c_str()) + 1;
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

/// Keeps the first `keep` digits and rounds half up on the first one dropped.
Decimal RoundAt(Decimal d, int keep) {
  if (keep < 0) return {};
  if (keep >= static_cast<int>(d.digits.size())) return d;
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    std::size_t i = d.digits.size();
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
      d.digits.insert(0, 1, '1');
      ++d.point;
    } else {
      ++d.digits[i - 1];
    }
  }
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

/// The digit at a place of the expansion (index 0 is the first significant digit).
char DigitAt(const Decimal& d, int index) {
  if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
  return d.digits[static_cast<std::size_t>(index)];
}

/// "1.5E-08": the digits of a value already rounded, first digit before the point.
std::string ExponentForm(const Decimal& d) {
  std::string text(1, d.digits[0]);
  if (d.digits.size() > 1) text.append(".").append(d.digits, 1);
  const int power = d.point - 1;
  const int size = std::abs(power);
  text += power < 0 ? "E-" : "E+";
  if (size < 10) text += '0';
  return text + std::to_string(size);
}

std::string NonFinite(float value) {
  return std::string(std::signbit(value) ? "-" : "") + (std::isnan(value) ? "NAN" : "INF");
}

std::string PlainRealText(float value) {
  if (!std::isfinite(value)) return NonFinite(value);
  const Decimal d = RoundAt(Exact(std::fabs(value)), 7);
  if (d.digits.empty()) return "0";
  const std::string sign = value < 0 ? "-" : "";
  const int length = static_cast<int>(d.digits.size());
  const int power = d.point - length;  // power of ten of the last digit
  if (std::abs(power) > 7 || d.point > 7) return sign + ExponentForm(d);
  if (power >= 0) return sign + d.digits + std::string(static_cast<std::size_t>(power), '0');
  if (d.point > 0) {
    const auto before = static_cast<std::size_t>(d.point);
    return sign + d.digits.substr(0, before) + "." + d.digits.substr(before);
  }
  return sign + "." + std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
}

/// The parts of a picture: literal blanks, integer positions, separators, decimal places.
struct Field {
  std::size_t blanks = 0;
  int positions = 0;
  bool separators = false;
  int places = 0;
};

Field ReadPicture(std::string_view picture) {
  Field field;
  field.blanks = std::min(picture.find_first_not_of(' '), picture.size());
  bool after_point = false;
  for (const char c : picture.substr(field.blanks)) {
    if (c == '.') after_point = true;
    if (c == '#' && after_point) ++field.places;
    if ((c == '#' || c == ',') && !after_point) ++field.positions;
    if (c == ',') field.separators = true;
  }
  return field;
}

std::string GroupDigits(const std::string& digits) {
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace

std::string PlainInteger(std::int64_t value) {
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string text(1, value < 0 ? '-' : ' ');
  return text.append(std::to_string(magnitude)).append(" ");
}

std::string PlainReal(float value) {
  const std::string text = PlainRealText(value);
  return (text[0] == '-' ? "" : " ") + text + " ";
}

// A value wider than its field by five positions or more is written behind the overflow mark
// in the exponent form of the plain number form: "%1.234568E+13".
std::string Picture(std::string_view picture, float value) {
  const Field field = ReadPicture(picture);
  const std::string prefix(picture.substr(0, field.blanks));
  if (!std::isfinite(value)) return prefix + "%" + NonFinite(value);
  const bool negative = value < 0;
  const Decimal d = RoundAt(Exact(std::fabs(value)), Exact(std::fabs(value)).point + field.places);
  std::string integer;
  for (int i = 0; i < d.point; ++i) integer += DigitAt(d, i);
  if (field.separators) integer = GroupDigits(integer);
  std::string fraction;
  if (field.places > 0) fraction = ".";
  for (int i = 0; i < field.places; ++i) fraction += DigitAt(d, d.point + i);

  const std::string sign = negative ? "-" : "";
  const int needed = static_cast<int>(integer.size() + sign.size());
  if (needed > field.positions + 4) return prefix + "%" + PlainRealText(value);
  if (needed > field.positions) return prefix + "%" + sign + integer + fraction;
  if (integer.empty() && needed < field.positions) integer = "0";
  const auto width = static_cast<std::size_t>(field.positions);
  const std::string digits = sign + integer;
  return prefix + std::string(width - digits.size(), ' ') + digits + fraction;
}

}  // namespace report
