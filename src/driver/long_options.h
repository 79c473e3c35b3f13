// Arguments read as GNU getopt_long reads them, without its global state: long options in
// full or by an unambiguous abbreviation, "--name=value" or "--name value", short options
// alone or grouped, "--" ending the options, operands anywhere; the refusals in getopt's words.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

struct LongOption {
  std::string_view name;  // without its dashes: "volume"
  bool takes_value = false;
  int id = 0;
  char short_name = 0;  // 'h' for -h; 0 for none
};

struct GivenOption {
  const LongOption* option = nullptr;
  std::string value;  // empty for an option that takes none
};

struct ReadArguments {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
};

/// The option a name (without dashes and "=value") stands for: itself, or the one option it
/// begins when no other begins with it too. Nothing for an unknown name; `ambiguous` is set
/// when several options begin with it.
const LongOption* FindLongOption(std::string_view name, std::span<const LongOption> options,
                                 bool* ambiguous = nullptr);

/// Reads `words` (the arguments after the program's name). Nothing, with getopt's message in
/// `error` ("unrecognized option '--bogus'", "option '--bytes' doesn't allow an argument"),
/// for a word it refuses.
std::optional<ReadArguments> ReadLongOptions(std::span<const std::string> words,
                                             std::span<const LongOption> options,
                                             std::string& error);

}  // namespace driver
