// The program's options, each written once: the Linux options that the argument reader takes,
// and the DOS switches of Command Mode and Menu Mode. The help pages are made from these
// rows; tests hold the manual page and the bash completion to them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "driver/long_options.h"

namespace driver {

enum OptionId : int {
  kCompareOption = 1,
  kVolumeOption,
  kFsOption,
  kMarginOption,
  kNoSubdirsOption,
  kTopOption,
  kClusterOption,
  kBytesOption,
  kFormatOption,
  kPartitionOption,
  kAsFileOption,
  kHelpOption,
  kVersionOption,
};

struct OptionRow {
  LongOption option;
  std::string_view value;  // the name of its value in the help ("SIZE|PATH"), empty for none
  std::string_view help;   // its help text, lines of at most 56 columns
  bool comparison;         // an option of --compare, refused without it
};

/// The Linux options in the order the help lists them.
std::span<const OptionRow> OptionRows();
/// The same options as the argument reader takes them.
std::span<const LongOption> LongOptions();

enum class DosMode { kCommand, kMenu };
struct DosSwitch {
  std::string_view form;  // "/SIZE", "//[SIZE]", "/M"
  std::string_view help;
  DosMode mode;
  /// The words the completion offers for it, blank-separated ("/M", "/01 ... /11").
  std::string_view words;
};
std::span<const DosSwitch> DosSwitches();

/// `tallygap --help`: the usage of every way in, the options, the drives, the exit statuses
/// and where the manual is.
std::string ProgramHelp();
/// `tallygap --compare --help`: the comparison's usage, options and exit statuses.
std::string CompareHelp();

}  // namespace driver
