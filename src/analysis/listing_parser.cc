// The listing check and the line parse. Both take the common shapes of a listing line (digits,
// "," and blanks in the size field) straight from the characters, sixteen at a time where the
// processor can, and hand anything else to the general number reading, which gives the same
// values for the common shapes too.
#include "analysis/listing_parser.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "analysis/number_reading.h"
#include "analysis/sixteen_characters.h"
#include "run/scratch_files.h"

namespace analysis {
namespace {

constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kFirstDateColumn = 30;  // an entry's date "-" stands here or further right
constexpr std::string_view kFolderLine = "Directory of ";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
/// Characters that can continue a decimal number after its digits.
bool CanContinue(char c) {
  return c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

/// Whether the text reads as a number above 0.
bool ReadsAboveZero(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSkipped(text[i])) ++i;
  if (i == text.size()) return false;
  if (!IsDigit(text[i])) {
    const char c = text[i];
    if (c == '+' || c == '-' || c == '.' || c == '&') return ReadNumber(text) > 0;
    return false;
  }
  bool nonzero = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      nonzero = nonzero || c != '0';
    } else if (!IsSkipped(c)) {
      if (CanContinue(c)) return ReadNumber(text) > 0;
      break;
    }
  }
  return nonzero;
}

/// The first number of the date, before its "-": two characters that read as 1 to 31, or
/// digits of 0 (a month of 0, as a device without a clock dates its files). Blanks alone are
/// no number.
bool IsDay(std::string_view two) {
  int value = 0;
  bool digits = false;
  for (const char c : two) {
    if (IsDigit(c)) {
      value = value * 10 + (c - '0');
      digits = true;
    } else if (c != ' ') {
      const double read = ReadNumber(two);
      return read >= 1 && read <= 31;
    }
  }
  return digits && value <= 31;
}

/// The general form of the size: the first group of digits decides whether there is a size;
/// when there is, the text without its "," separators is the size.
double ReadSizeText(std::string_view text) {
  const double first = ReadNumber(text);
  if (!(first > 0)) return first;
  std::string joined(WithoutLeadingBlanks(text));
  std::erase(joined, ',');
  return ReadNumber(joined);
}

/// The places before the first place in `mask`; all of them when it has none.
std::uint64_t BeforeFirst(std::uint64_t mask) {
  return (mask & (0 - mask)) - 1;
}

/// Four digit values in each half of a word, the first in its lowest byte, joined into the
/// number each four make.
std::uint64_t JoinFours(std::uint64_t values) {
  values = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FF;
  return (values * 100 + (values >> 16)) & 0x0000FFFF0000FFFF;
}

/// The size field of the common shape, 13 to 16 characters followed by the day and the date's
/// "-", taken at once: blanks around one run of digits, without "," or with one before every
/// third digit from the run's end. False for a field of any other shape.
bool ReadCommonSize(std::string_view text, double& size) {
  const std::size_t width = text.size();
  if (!kSortsSixteen || width < 13 || width > 16) return false;
  const SixteenCharacters sorted = SortSixteen(text.data());
  const unsigned inside = (1u << width) - 1;
  const unsigned comma = sorted.comma & inside;
  const unsigned run = (sorted.digit & inside) | comma;
  if (((sorted.blank & inside) | run) != inside) return false;
  // The first group decides whether there is a size.
  if ((sorted.nonzero & inside & BeforeFirst(comma)) == 0) {
    size = 0;
    return true;
  }
  const int first = std::countr_zero(run);
  const int last = static_cast<int>(std::bit_width(run)) - 1;
  if (run != (2u << last) - (1u << first)) return false;
  const unsigned every_fourth_from_last = (0x1111u << last >> 15) & run;
  if (comma != 0 && comma != every_fourth_from_last) return false;
  // With the last digit moved to place 15, every "," starts a group of four places.
  std::uint64_t low = sorted.first_eight;
  std::uint64_t high = sorted.last_eight;
  const int move = 8 * (15 - last);
  if (move >= 64) {
    high = low << (move - 64);
    low = 0;
  } else if (move > 0) {
    high = (high << move) | (low >> (64 - move));
    low <<= move;
  }
  low = JoinFours(low);
  high = JoinFours(high);
  const std::uint64_t group = comma != 0 ? 1000 : 10000;
  const std::uint64_t value =
      (((low & 0xFFFFFFFF) * group + (low >> 32)) * group + (high & 0xFFFFFFFF)) * group +
      (high >> 32);
  size = static_cast<double>(value);
  return true;
}

/// The size field of an entry line: blanks, then digits in groups between "," separators; a
/// directory's marker instead of digits reads as 0.
double ReadSize(std::string_view text) {
  std::uint64_t value = 0;
  int digits = 0;
  bool in_first_group = true;
  bool first_group_nonzero = false;
  bool started = false;
  for (const char c : text) {
    if (IsDigit(c)) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      if (value != 0 && ++digits > 18) return ReadSizeText(text);
      first_group_nonzero = first_group_nonzero || (in_first_group && c != '0');
      started = true;
    } else if (c == ',') {
      in_first_group = false;
      started = true;
    } else if (!IsSkipped(c)) {
      const bool starts_number = c == '+' || c == '-' || c == '.' || c == '&';
      if (!started && !starts_number) return 0;
      return ReadSizeText(text);
    }
  }
  return first_group_nonzero ? static_cast<double>(value) : 0.0;
}

/// Whether the "-" at `at` is an entry's date: at column 30 or later, after a digit and before
/// "NN-NN".
bool IsDateAt(std::string_view line, std::size_t at) {
  return at + 1 >= kFirstDateColumn && at + 5 < line.size() && line[at] == '-' &&
         IsDigit(line[at - 1]) && IsDigit(line[at + 1]) && IsDigit(line[at + 2]) &&
         line[at + 3] == '-' && IsDigit(line[at + 4]) && IsDigit(line[at + 5]);
}

/// The column of the date's first "-" on an entry line (leading blanks removed), 0 for any
/// other line. The date is the first "-" after the name field, whatever that field holds, at
/// column 30 or later, with a digit before it and "NN-NN" after it. The line that names a
/// folder never counts, whatever its path holds.
std::size_t DateColumn(std::string_view line) {
  if (line.size() <= kNameWidth) return 0;
  const char* field = line.data() + kNameWidth;
  const void* dash = std::memchr(field, '-', line.size() - kNameWidth);
  if (dash == nullptr) return 0;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(dash) - line.data());
  if (!IsDateAt(line, at)) return 0;
  if (line.starts_with(kFolderLine)) return 0;
  return at + 1;
}

/// The common entry line, its date's "-" in `column` as on the entry line before it, with only
/// blanks, digits and "," between the name field and the date: 1 when its text from column 13
/// reads above 0, else 0. -1 for a line of any other shape, which may still be an entry line.
int SizedLikeTheLineBefore(std::string_view line, std::size_t column) {
  if (!kSortsSixteen || column < kFirstDateColumn) return -1;
  const std::size_t at = column - 1;
  const std::size_t width = at - kNameWidth;
  if (width < 16 || width > 32 || !IsDateAt(line, at)) return -1;
  // The field in two sixteens that overlap: the second ends at the date.
  const SixteenCharacters front = SortSixteen(line.data() + kNameWidth);
  const SixteenCharacters back = SortSixteen(line.data() + at - 16);
  const std::size_t shift = width - 16;
  const auto joined = [shift](unsigned first, unsigned second) {
    return std::uint64_t{first} | (std::uint64_t{second} << shift);
  };
  const std::uint64_t comma = joined(front.comma, back.comma);
  const std::uint64_t allowed = joined(front.blank | front.digit, back.blank | back.digit) | comma;
  if (allowed != (std::uint64_t{1} << width) - 1) return -1;
  if (line.starts_with(kFolderLine)) return -1;
  // The reading from column 13 stops at the first "," or at the date's "-".
  return (joined(front.nonzero, back.nonzero) & BeforeFirst(comma)) != 0 ? 1 : 0;
}

}  // namespace

ListingCheck CheckLines(host::LineReader& lines) {
  for (int i = 0; i < 3; ++i) lines.ReadLine();
  std::int64_t entries = 0;
  std::int64_t sized = 0;
  std::size_t datecolumn = 0;
  while (!lines.AtEnd()) {
    const std::string_view line = WithoutLeadingBlanks(lines.ReadLine());
    if (const int above_zero = SizedLikeTheLineBefore(line, datecolumn); above_zero >= 0) {
      ++entries;
      sized += above_zero;
      continue;
    }
    const std::size_t column = DateColumn(line);
    if (column == 0) continue;
    datecolumn = column;
    ++entries;
    if (ReadsAboveZero(line.substr(kNameWidth))) ++sized;
  }
  return {static_cast<float>(datecolumn), static_cast<float>(entries), static_cast<float>(sized)};
}

void CheckListing(host::Host& host, run::RunSettings& settings) {
  const auto lines = host.OpenLines(run::kListing);
  settings.datecolumn = 0;
  settings.entrycount = 0;
  settings.sizedcount = 0;
  const ListingCheck found = CheckLines(*lines);
  settings.datecolumn = found.datecolumn;
  settings.entrycount = found.entrycount;
  settings.sizedcount = found.sizedcount;
}

bool ParseEntrySize(std::string_view line, int datecolumn, float& size) {
  if (datecolumn <= 0) return false;
  const std::string_view field =
      WithoutLeadingBlanks(line).substr(0, static_cast<std::size_t>(datecolumn));
  if (field.empty() || field.back() != '-') return false;
  const std::size_t tail = field.size() < 3 ? 0 : field.size() - 3;
  if (!IsDay(field.substr(tail, 2))) return false;
  if (field.size() < kNameWidth + 3) return false;
  const std::string_view size_text = field.substr(kNameWidth, field.size() - kNameWidth - 3);
  double value = 0;
  if (!ReadCommonSize(size_text, value)) value = ReadSize(size_text);
  size = StoreSingle(value);
  return true;
}

}  // namespace analysis
