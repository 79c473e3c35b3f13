// The options of a comparison of cluster sizes, from the arguments as the option table reads
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/long_options.h"
#include "host/file_system.h"

namespace driver {

enum class CompareFormat { kText, kCsv, kJson };

struct CompareOptions {
  std::string target;
  std::optional<std::uint64_t> volume_bytes;  // --volume SIZE
  std::string volume_path;                    // --volume PATH
  std::vector<host::FileSystem> formats{host::FileSystem::kFat16, host::FileSystem::kFat32};
  double margin_percent = 1;
  bool no_subdirs = false;
  int top = 0;
  std::optional<std::uint64_t> cluster;
  bool bytes = false;
  CompareFormat format = CompareFormat::kText;
  bool as_file = false;
  int partition = 0;
};

/// The comparison's options and its TARGET from arguments read with LongOptions() (a later
/// option overrides an earlier one); nothing, with the one-line usage error in `error`
/// ("invalid volume size '4Gb'", "extra operand 'b'").
std::optional<CompareOptions> CompareOptionsOf(const ReadArguments& arguments, std::string& error);

}  // namespace driver
