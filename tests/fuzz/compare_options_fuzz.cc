// The Linux command line: the bytes are the arguments, split at each NUL. Every word read as
// a size is one that is written as a size, with the value its digits and unit make; the
// arguments are read or refused in one line; options read have their values in range; and the
// whole run against a stand-in system ends with 0, 1 or 2, a usage error being its line and
// the hint on standard error alone, with no escape sequence anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compare/size_argument.h"
#include "compare/size_sums.h"
#include "driver/compare_options.h"
#include "driver/linux_command_line.h"
#include "driver/option_table.h"
#include "fuzz_check.h"
#include "support/stand_in_system.h"

namespace {

// Turns raw fuzz bytes into command-line words and holds three layers of the program to their
// promises on the same words. The entry point splits the input at NULs, then checks each word as a
// size, all words as options, and last the whole run with a program name put in front. The size
// check works the value out again on its own and compares; the other two test only properties that
// hold for whatever words come in. A word or list that is refused ends its check early.
void CheckSize(std::string_view word) {
  const auto size = compare::ReadSizeArgument(word);
  if (!size) return;
  FUZZ_CHECK(compare::LooksLikeSize(word), "a size read from a word not written as one");
  std::size_t digits = 0;
  // 128 bits leave room for products past 64 bits, so a reader that wrapped around would not
  // match.
  unsigned __int128 value = 0;
  while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') {
    value = value * 10 + static_cast<unsigned>(word[digits++] - '0');
  }
  const std::string_view suffix = word.substr(digits);
  unsigned __int128 unit = 1;
  if (!suffix.empty()) {
    // Only the two-letter form is decimal: "3MB" makes 3,000,000, while "3M" and "3MiB" make
    // 3,145,728.
    const unsigned base = suffix.size() == 2 ? 1000 : 1024;
    FUZZ_CHECK(
        suffix.size() == 1 || suffix == std::string(1, suffix[0]) + "B" || suffix.substr(1) == "iB",
        "a unit that is none");
    // The letters repeat in lower case four places on, so the remainder maps both cases to one
    // power: "m" is found at 5, gives 1, and the loop multiplies twice.
    const std::size_t power = std::string_view("KMGTkmgt").find(suffix[0]) % 4;
    for (std::size_t i = 0; i <= power; ++i) unit *= base;
  }
  FUZZ_CHECK(value * unit == *size, "a size that its digits and unit do not make");
}

void CheckOptions(const std::vector<std::string>& words) {
  std::string error;
  const auto read = driver::ReadLongOptions(words, driver::LongOptions(), error);
  FUZZ_CHECK(read.has_value() == error.empty(), "a refusal without words, or words for none");
  if (!read) return;
  for (const std::string& operand : read->operands) {
    FUZZ_CHECK(std::find(words.begin(), words.end(), operand) != words.end(),
               "an operand that is no word given");
  }
  for (const driver::GivenOption& given : read->options) {
    FUZZ_CHECK(given.option != nullptr, "an option read as none");
    FUZZ_CHECK(given.option->takes_value || given.value.empty(), "a value for a plain option");
  }
  // The error text is still empty here, since the check above ties a successful read to an empty
  // one, so the same string can serve again.
  const auto options = driver::CompareOptionsOf(*read, error);
  FUZZ_CHECK(options.has_value() == error.empty(), "options refused without words");
  if (!options) return;
  FUZZ_CHECK(!options->formats.empty(), "no format");
  // In a sorted list equal formats stand side by side, so looking at neighbours finds every
  // duplicate.
  FUZZ_CHECK(std::is_sorted(options->formats.begin(), options->formats.end()) &&
                 std::adjacent_find(options->formats.begin(), options->formats.end()) ==
                     options->formats.end(),
             "formats out of order or twice");
  FUZZ_CHECK(options->margin_percent >= 0 && options->margin_percent <= 100, "a margin past 100");
  FUZZ_CHECK(options->partition >= 0 && options->partition <= 4, "a partition past 4");
  FUZZ_CHECK(options->top >= 0, "a negative ranking");
  FUZZ_CHECK(!options->cluster || compare::IndexOfCluster(*options->cluster) >= 0,
             "a cluster size out of the list");
  FUZZ_CHECK(!options->volume_bytes || *options->volume_bytes > 0, "a volume of no bytes");
  FUZZ_CHECK(!(options->volume_bytes && !options->volume_path.empty()), "a size and a path");
}

void CheckRun(std::vector<std::string> words) {
  test_support::StandInSystem system;
  words.insert(words.begin(), "tallygap");
  std::vector<char*> argv;
  // The pointers are taken only after the insertion, which may move the strings; the words must
  // stay unchanged until the run returns.
  for (std::string& word : words) argv.push_back(word.data());
  // The closing null is left out of the count passed, as for the argv of main.
  argv.push_back(nullptr);
  const int status =
      driver::RunLinuxCommandLine(static_cast<int>(words.size()), argv.data(), system);
  FUZZ_CHECK(status >= 0 && status <= 2, "an exit status out of 0, 1, 2");
  FUZZ_CHECK(system.err.find('\x1b') == std::string::npos, "an escape sequence on standard error");
  if (status == 2) {
    FUZZ_CHECK(system.out.empty(), "a usage error with output");
    // One line break ends the message and one ends the hint, so a count of two proves that the
    // message itself holds none.
    FUZZ_CHECK(system.err.starts_with("tallygap: ") &&
                   system.err.ends_with("\nTry 'tallygap --help' for more information.\n") &&
                   std::count(system.err.begin(), system.err.end(), '\n') == 2,
               "a usage error in other than its line and the hint");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  std::size_t start = 0;
  // Start may equal the size, so empty input gives one empty word and "a" with a NUL after it
  // gives "a" and an empty word. Anything after the 24th word is dropped.
  while (start <= input.size() && words.size() < 24) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& word : words) CheckSize(word);
  CheckOptions(words);
  CheckRun(words);
  return 0;
}
