// The reading of the comparison's options.
#include "driver/compare_options.h"

#include <getopt.h>

#include <array>
#include <string_view>

#include "compare/size_argument.h"
#include "compare/size_sums.h"

namespace driver {
namespace {

enum Option : int {
  kCompare = 256,
  kVolume,
  kFs,
  kNoSubdirs,
  kTop,
  kCluster,
  kBytes,
  kFormat,
  kAsFile,
  kPartition,
  kHelp,
};

constexpr std::array<option, 12> kOptions = {{
    {"compare", no_argument, nullptr, kCompare},
    {"volume", required_argument, nullptr, kVolume},
    {"fs", required_argument, nullptr, kFs},
    {"no-subdirs", no_argument, nullptr, kNoSubdirs},
    {"top", required_argument, nullptr, kTop},
    {"cluster", required_argument, nullptr, kCluster},
    {"bytes", no_argument, nullptr, kBytes},
    {"format", required_argument, nullptr, kFormat},
    {"as-file", no_argument, nullptr, kAsFile},
    {"partition", required_argument, nullptr, kPartition},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
}};

// "--volume" of "--volume=4G".
std::string_view NameOf(std::string_view argument) {
  return argument.substr(0, argument.find('='));
}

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

}  // namespace

bool AsksForComparison(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return false;
    if (!argument.starts_with("--")) continue;
    const std::string_view name = NameOf(argument.substr(2));
    if (name == "help") continue;  // the program's own --help
    for (const option& known : kOptions) {
      if (known.name != nullptr && name == known.name) return true;
    }
  }
  return false;
}

std::optional<CompareOptions> ReadCompareOptions(int argc, char** argv, std::string& error) {
  std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(nullptr);
  CompareOptions options;
  bool compare = false;
  std::vector<std::string> operands;
  opterr = 0;
  optind = 0;                              // GNU: start afresh
  const std::string short_options = "-:";  // operands in order, ":" for a missing argument
  int code = 0;
  while ((code = getopt_long(argc, arguments.data(), short_options.c_str(), kOptions.data(),
                             nullptr)) != -1) {
    const std::string value = optarg != nullptr ? optarg : "";
    const std::string given =
        optind > 0 && optind <= argc ? arguments[static_cast<std::size_t>(optind - 1)] : "";
    switch (code) {
      case 1: operands.push_back(value); break;
      case kCompare: compare = true; break;
      case kVolume:
        if (const auto size = compare::ReadSizeArgument(value)) {
          options.volume_bytes = size;
          options.volume_path.clear();
        } else if (!value.empty() && (value.find('/') != std::string::npos ||
                                      !(value[0] >= '0' && value[0] <= '9'))) {
          options.volume_path = value;
          options.volume_bytes.reset();
        } else {
          error = "invalid volume size '" + value + "'";
          return std::nullopt;
        }
        break;
      case kFs:
        if (value == "fat") {
          options.formats = {compare::FileSystem::kFat16, compare::FileSystem::kFat32};
        } else if (value == "exfat") {
          options.formats = {compare::FileSystem::kExfat};
        } else if (value == "fat,exfat" || value == "exfat,fat") {
          options.formats = {compare::FileSystem::kFat16, compare::FileSystem::kFat32,
                             compare::FileSystem::kExfat};
        } else {
          error = "invalid argument '" + value + "' for '--fs' (fat, exfat or fat,exfat)";
          return std::nullopt;
        }
        break;
      case kNoSubdirs: options.no_subdirs = true; break;
      case kTop:
        if (const auto count = Count(value, 1, 100000000)) {
          options.top = *count;
        } else {
          error = "invalid number of folders '" + value + "' for '--top'";
          return std::nullopt;
        }
        break;
      case kCluster: {
        const auto size = compare::ReadSizeArgument(value);
        if (!size || compare::IndexOfCluster(*size) < 0) {
          error = "invalid cluster size '" + value + "' (512 bytes to 32M, a power of two)";
          return std::nullopt;
        }
        options.cluster = size;
        break;
      }
      case kBytes: options.bytes = true; break;
      case kFormat:
        if (value == "text") {
          options.format = CompareFormat::kText;
        } else if (value == "csv") {
          options.format = CompareFormat::kCsv;
        } else if (value == "json") {
          options.format = CompareFormat::kJson;
        } else {
          error = "invalid argument '" + value + "' for '--format' (text, csv or json)";
          return std::nullopt;
        }
        break;
      case kAsFile: options.as_file = true; break;
      case kPartition:
        if (const auto slot = Count(value, 1, 4)) {
          options.partition = *slot;
        } else {
          error = "invalid partition '" + value + "' (1 to 4)";
          return std::nullopt;
        }
        break;
      case kHelp: options.help = true; break;
      case ':':
        error = "option '" + std::string(NameOf(given)) + "' requires an argument";
        return std::nullopt;
      default:
        if (optopt != 0) {
          error = "invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'";
        } else {
          error = "unrecognized option '" + given + "'";
        }
        return std::nullopt;
    }
  }
  for (int i = optind; i < argc; ++i) operands.emplace_back(arguments[static_cast<std::size_t>(i)]);
  if (!compare) {
    error = "this option needs --compare: '" + [&] {
      for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with("--") && a != "--help") return std::string(NameOf(a));
      }
      return std::string("--");
    }() + "'";
    return std::nullopt;
  }
  if (options.help) return options;
  if (options.cluster && options.top == 0) {
    error = "'--cluster' goes with '--top'";
    return std::nullopt;
  }
  if (operands.empty()) {
    error = "missing TARGET";
    return std::nullopt;
  }
  if (operands.size() > 1) {
    error = "extra operand '" + operands[1] + "'";
    return std::nullopt;
  }
  options.target = operands[0];
  return options;
}

std::string CompareHelp() {
  return "Usage: tallygap --compare [OPTION]... TARGET\n"
         "Compare every cluster size for the files of TARGET: the space each wastes,\n"
         "the formats a volume can be made with at that size, and what each leaves free.\n"
         "\n"
         "TARGET is a DOS target (E:\\DATA, as Command Mode takes it), a FAT disk image or\n"
         "block device (read-only), or any other Linux folder or file.\n"
         "\n"
         "  --volume SIZE|PATH   the volume to plan for: a size (4G, 32GB, 512M, bytes)\n"
         "                       or a device or image whose size it is; by default the\n"
         "                       volume that holds TARGET, when it is FAT or exFAT\n"
         "  --fs fat|exfat|fat,exfat  the formats listed (default fat: FAT16 and FAT32)\n"
         "  --no-subdirs         only the folder's own files\n"
         "  --top N              also list the N folders whose own files waste most\n"
         "  --cluster SIZE       the cluster size --top ranks at (default: the actual\n"
         "                       size, else the one that leaves most free)\n"
         "  --bytes              exact byte counts in place of units (4.02 GiB)\n"
         "  --format text|csv|json  the form of the output (default text)\n"
         "  --partition N        the MBR partition (1-4) of an image or a whole disk\n"
         "  --as-file            measure an image or device as one file\n"
         "  --help               this text\n"
         "\n"
         "Exit status: 0 when every folder was read, 1 when some could not be (or the\n"
         "target cannot be read), 2 for a usage error.\n";
}

}  // namespace driver
