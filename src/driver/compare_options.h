// The command line of a comparison of cluster sizes, read GNU-style with getopt_long.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/volume_layout.h"

namespace driver {

enum class CompareFormat { kText, kCsv, kJson };

struct CompareOptions {
  std::string target;
  std::optional<std::uint64_t> volume_bytes;  // --volume SIZE
  std::string volume_path;                    // --volume PATH
  std::vector<compare::FileSystem> formats{compare::FileSystem::kFat16,
                                           compare::FileSystem::kFat32};
  bool no_subdirs = false;
  int top = 0;
  std::optional<std::uint64_t> cluster;
  bool bytes = false;
  CompareFormat format = CompareFormat::kText;
  bool as_file = false;
  int partition = 0;
  bool help = false;
};

/// Whether the arguments ask for a comparison or hold one of its options (which without
/// --compare is a usage error); Command Mode and Menu Mode take every other command line.
bool AsksForComparison(int argc, char** argv);

/// The options, or the one-line usage error in `error` ("extra operand 'b'").
std::optional<CompareOptions> ReadCompareOptions(int argc, char** argv, std::string& error);

/// The text of `tallygap --compare --help`.
std::string CompareHelp();

}  // namespace driver
