// The Linux command line: the arguments read once with the option table, then the help, the
// version or the comparison.
#include "driver/linux_command_line.h"

#include <string>
#include <string_view>
#include <vector>

#include "driver/compare_command.h"
#include "driver/compare_options.h"
#include "driver/option_table.h"
#include "host/cp437.h"

namespace driver {
namespace {

constexpr int kFine = 0;
// A comparison that could not read its target or some folders also ends with 1, while 2 is kept
// for a command line that was refused.
constexpr int kUnwritten = 1;
constexpr int kUsage = 2;

// The line may quote an argument as typed, so it goes through PrintableValue first: an escape
// character in an option's name comes out as '?'.
int UsageError(host::TargetSystem& system, const std::string& line) {
  system.WriteErrorLine("tallygap: " + host::PrintableValue(line, 400));
  system.WriteErrorLine("Try 'tallygap --help' for more information.");
  return kUsage;
}

int Answer(host::TargetSystem& system, const std::string& text) {
  if (system.WriteOut(text)) return kFine;
  system.WriteErrorLine("tallygap: standard output could not be written");
  return kUnwritten;
}

const OptionRow& RowOf(const LongOption* option) {
  for (const OptionRow& row : OptionRows()) {
    if (row.option.id == option->id) return row;
  }
  return OptionRows().front();
}

// The first of --help and --version, when one was given.
int FirstAnswer(const ReadArguments& arguments) {
  for (const GivenOption& given : arguments.options) {
    if (given.option->id == kHelpOption || given.option->id == kVersionOption) {
      return given.option->id;
    }
  }
  // 0 stands for neither, so it must not be the id of --help or --version.
  return 0;
}

bool AsksForComparison(const ReadArguments& arguments) {
  for (const GivenOption& given : arguments.options) {
    if (given.option->id == kCompareOption) return true;
  }
  return false;
}

// Without --compare: none of its options, and no operand.
std::string WithoutComparison(const ReadArguments& arguments) {
  // Options are looked at before operands, so "--volu 4G t" is told that '--volume' needs
  // --compare and not that 't' is extra.
  for (const GivenOption& given : arguments.options) {
    if (RowOf(given.option).comparison) {
      return "this option needs --compare: '--" + std::string(given.option->name) + "'";
    }
  }
  if (!arguments.operands.empty()) return "extra operand '" + arguments.operands[0] + "'";
  return {};
}

}  // namespace

bool IsLinuxCommandLine(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string_view first = argv[1];
  if (first == "--") return false;
  if (first.starts_with("--")) return true;
  // The size test keeps a lone "-" out: nothing follows its dash, so the search would find no
  // other letter and accept it.
  if (first.size() > 1 && first[0] == '-' &&
      first.find_first_not_of("hV", 1) == std::string_view::npos) {
    return true;  // -h, -V, -hV
  }
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return false;
    if (!argument.starts_with("--")) continue;
    // For "--volume=4G" the '=' is at 8, so six characters are taken, "volume". With no '=' the
    // count is npos - 2, which substr cuts to the end of the word.
    const LongOption* option =
        FindLongOption(argument.substr(2, argument.find('=') - 2), LongOptions());
    // An unknown or ambiguous name such as "--c" gives null and the search goes on, so such words
    // can still belong to a DOS name.
    if (option != nullptr && RowOf(option).comparison) return true;
  }
  return false;
}

int DosArgumentsStart(int argc, char** argv) {
  return argc > 1 && std::string_view(argv[1]) == "--" ? 2 : 1;
}

int RunLinuxCommandLine(int argc, char** argv, host::TargetSystem& system) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  std::string error;
  const std::optional<ReadArguments> arguments = ReadLongOptions(words, LongOptions(), error);
  if (!arguments) return UsageError(system, error);
  // Without --compare the refusals come before the help, so "--help extra" is a usage error. With
  // it, help and version are answered before the comparison's values are checked, so "--compare
  // --help" needs no TARGET.
  const bool comparison = AsksForComparison(*arguments);
  if (!comparison) {
    if (const std::string refusal = WithoutComparison(*arguments); !refusal.empty()) {
      return UsageError(system, refusal);
    }
  }
  switch (FirstAnswer(*arguments)) {
    case kHelpOption: return Answer(system, comparison ? CompareHelp() : ProgramHelp());
    case kVersionOption: return Answer(system, "tallygap " TALLYGAP_VERSION "\n");
    default: break;
  }
  // An empty command line gets this far, as it holds nothing to refuse or answer.
  if (!comparison) return UsageError(system, "missing --compare");
  const std::optional<CompareOptions> options = CompareOptionsOf(*arguments, error);
  if (!options) return UsageError(system, error);
  return RunCompare(*options, system);
}

}  // namespace driver
