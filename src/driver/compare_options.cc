// The reading of the comparison's options, one value at a time.
#include "driver/compare_options.h"

#include <algorithm>

#include "compare/size_argument.h"
#include "compare/size_sums.h"
#include "driver/option_table.h"

namespace driver {
namespace {

using host::FileSystem;

// Reads plain decimal digits only, so a sign, a space or a point gives nothing. The limit of nine
// characters keeps the sum within a 32-bit int, as 999999999 is below 2147483647; leading zeros
// count toward the nine.
std::optional<int> Count(std::string_view text, int least, int most) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < least || value > most) return std::nullopt;
  return value;
}

// "1", "0.5", "100": a percent of at most three decimals.
std::optional<double> Percent(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  // Without the test for npos, point + 1 would wrap to 0 and the whole text would be read a second
  // time as decimals.
  const std::string_view part = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (point != std::string_view::npos && part.empty()) return std::nullopt;
  const auto units = Count(whole, 0, 100);
  // The whole part may not be empty, so ".5" gives nothing. For the decimals Count only proves
  // that they are digits; its value is dropped because it loses leading zeros, "05" being 5 there
  // but 0.05 here.
  if (!units || part.size() > 3 || (!part.empty() && !Count(part, 0, 999))) return std::nullopt;
  double value = *units;
  double scale = 1;
  // Each digit weighs a tenth of the one before it: "2.25" adds 2 * 0.1 and 5 * 0.01 to 2.
  for (const char c : part) value += (c - '0') * (scale /= 10);
  // A whole part of 100 has passed by now, so "100.5" is caught only here, while "100.0" is
  // accepted.
  if (value > 100) return std::nullopt;
  return value;
}

std::optional<std::vector<FileSystem>> FormatList(std::string_view list) {
  std::vector<FileSystem> formats;
  std::size_t start = 0;
  // The bound includes the size itself so that an empty last key is still looked up and refused:
  // for "fat," start reaches 4, the size, and one more turn sees "". After the last key start is
  // size + 1, which ends the loop.
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::string_view key = list.substr(start, end - start);
    if (key == "fat") {
      formats.push_back(FileSystem::kFat16);
      formats.push_back(FileSystem::kFat32);
    } else if (const auto fs = host::FileSystemOfKey(key)) {
      formats.push_back(*fs);
    } else {
      return std::nullopt;
    }
    start = end + 1;
  }
  // unique drops only neighbours that are equal, so the sort must come first: "fat32,fat16,fat32"
  // becomes FAT16, FAT32.
  std::sort(formats.begin(), formats.end());
  formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
  return formats;
}

// Gathers the options in the order given: Take once for each, then TakeOperands, then options().
// Once either returns false the error is set and the options are only partly filled, so they must
// not be used.
class OptionReader {
 public:
  explicit OptionReader(std::string& error) : error_(error) {}

  bool Take(const GivenOption& given) {
    const std::string& value = given.value;
    switch (given.option->id) {
      case kVolumeOption: return TakeVolume(value);
      case kFsOption:
        // The new list replaces the whole field, default included, so a later --fs overrides an
        // earlier one and does not add to it.
        return Set(options_.formats, FormatList(value),
                   "invalid argument '" + value +
                       "' for '--fs' (a comma list of fat12, fat16, fat32, exfat, fat)");
      case kMarginOption:
        return Set(options_.margin_percent, Percent(value),
                   "invalid margin '" + value + "' (a percent from 0 to 100)");
      case kNoSubdirsOption: options_.no_subdirs = true; return true;
      case kTopOption:
        // The least value is 1, which leaves 0 to mean that --top was not given; TakeOperands
        // relies on that.
        return Set(options_.top, Count(value, 1, 100000000),
                   "invalid number of folders '" + value + "' for '--top'");
      case kClusterOption: return TakeCluster(value);
      case kBytesOption: options_.bytes = true; return true;
      case kFormatOption: return TakeFormat(value);
      case kAsFileOption: options_.as_file = true; return true;
      case kPartitionOption:
        return Set(options_.partition, Count(value, 1, 4),
                   "invalid partition '" + value + "' (1 to 4)");
      default: return true;  // --compare, and the program's own options
    }
  }

  // These checks pair one option with another, so they wait until every option is read: --cluster
  // may stand before its --top.
  bool TakeOperands(const std::vector<std::string>& operands) {
    if (options_.cluster && options_.top == 0) return Refuse("'--cluster' goes with '--top'");
    // The CSV form is one table of sizes, with no place for the folders.
    if (options_.top > 0 && options_.format == CompareFormat::kCsv) {
      return Refuse("'--top' goes with --format text or json, not csv");
    }
    if (operands.empty()) return Refuse("missing TARGET");
    if (operands.size() > 1) return Refuse("extra operand '" + operands[1] + "'");
    options_.target = operands[0];
    return true;
  }

  const CompareOptions& options() const { return options_; }

 private:
  bool Refuse(std::string line) {
    error_ = std::move(line);
    return false;
  }

  // A refused value leaves the field as it was.
  template <typename Field, typename Value>
  bool Set(Field& field, const std::optional<Value>& value, std::string refusal) {
    if (!value) return Refuse(std::move(refusal));
    field = *value;
    return true;
  }

  // A size when the whole argument reads as one, a path when it is written as no size is.
  bool TakeVolume(const std::string& value) {
    if (const auto size = compare::ReadSizeArgument(value)) {
      options_.volume_bytes = size;
      // Size and path exclude each other, so each branch clears the other's field and the last
      // --volume wins.
      options_.volume_path.clear();
      return true;
    }
    // A near miss such as "4Gb" is refused here, not taken for a path; a file of such a name can
    // be given as "./4G".
    if (value.empty() || compare::LooksLikeSize(value)) {
      return Refuse("invalid volume size '" + value + "'");
    }
    options_.volume_path = value;
    options_.volume_bytes.reset();
    return true;
  }

  bool TakeCluster(const std::string& value) {
    const auto size = compare::ReadSizeArgument(value);
    if (!size || compare::IndexOfCluster(*size) < 0) {
      return Refuse("invalid cluster size '" + value + "' (512 bytes to 32M, a power of two)");
    }
    options_.cluster = size;
    return true;
  }

  bool TakeFormat(const std::string& value) {
    if (value == "text") {
      options_.format = CompareFormat::kText;
    } else if (value == "csv") {
      options_.format = CompareFormat::kCsv;
    } else if (value == "json") {
      options_.format = CompareFormat::kJson;
    } else {
      return Refuse("invalid argument '" + value + "' for '--format' (text, csv or json)");
    }
    return true;
  }

  std::string& error_;
  CompareOptions options_;
};

}  // namespace

// Stops at the first option refused, so the error tells of the earliest fault in the command line.
std::optional<CompareOptions> CompareOptionsOf(const ReadArguments& arguments, std::string& error) {
  OptionReader reader(error);
  for (const GivenOption& given : arguments.options) {
    if (!reader.Take(given)) return std::nullopt;
  }
  if (!reader.TakeOperands(arguments.operands)) return std::nullopt;
  return reader.options();
}

}  // namespace driver
