// The comparison run: options, the target's reading, the drive it is mapped as, the walk,
// the comparison and its form on standard output.
#include "driver/compare_command.h"

#include <memory>
#include <optional>
#include <string>

#include "compare/forms.h"
#include "compare/listing_walk.h"
#include "driver/compare_options.h"
#include "host/cp437.h"
#include "host/dos_error.h"
#include "host/drive_table.h"
#include "host/fat_volume.h"
#include "host/path_facts.h"
#include "host/plain_streams.h"
#include "host/real_host.h"

namespace driver {
namespace {

constexpr int kFine = 0;
constexpr int kUnread = 1;
constexpr int kUsage = 2;

int UsageError(const std::string& line) {
  host::WriteErrorLine("tallygap: " + host::PrintableValue(line, 400));
  host::WriteErrorLine("Try 'tallygap --help' for more information.");
  return kUsage;
}

int Failure(const std::string& line) {
  host::WriteErrorLine("tallygap: " + host::PrintableValue(line, 400));
  return kUnread;
}

std::string FsKey(host::FatType type) {
  switch (type) {
    case host::FatType::kFat12: return "fat12";
    case host::FatType::kFat16: return "fat16";
    case host::FatType::kFat32: break;
  }
  return "fat32";
}

bool IsDosTarget(const std::string& target) {
  return target.size() >= 2 && target[1] == ':' &&
         ((target[0] >= 'A' && target[0] <= 'Z') || (target[0] >= 'a' && target[0] <= 'z'));
}

char FreeLetter(const host::DriveTable& drives) {
  for (char letter = 'Z'; letter > 'C'; --letter) {
    if (!drives.Has(letter)) return letter;
  }
  return 0;
}

// The mount's figures for a folder or file on a FAT or exFAT file system.
void TakeMount(const host::PathFacts& facts, compare::Request& request) {
  if (facts.mount_fs.empty()) return;
  request.actual_cluster = facts.mount_cluster;
  if (facts.mount_fs == "exfat") {
    request.actual_fs = "exfat";
  } else {
    const std::uint64_t n = facts.mount_clusters;
    request.actual_fs = n < 4085 ? "fat12" : n < 65525 ? "fat16" : "fat32";
  }
  if (facts.mount_bytes) {
    request.volume_bytes = facts.mount_bytes;
    request.volume_from = facts.mount_device.empty() ? "its device" : facts.mount_device;
  }
}

void TakeVolume(const host::FatVolume& volume, compare::Request& request) {
  request.actual_cluster = volume.cluster_bytes();
  request.actual_fs = FsKey(volume.type());
  request.volume_bytes = volume.volume_bytes();
  request.volume_from = "its own";
}

// The console DIR reports through: it names the folders it cannot read; a target without a
// file is no error here, so its "File not found" is left out.
class WalkConsole : public host::Console {
 public:
  explicit WalkConsole(host::Console& console) : console_(console) {}
  void TextMode() override { console_.TextMode(); }
  void SetColors(int foreground, int background) override {
    console_.SetColors(foreground, background);
  }
  void Locate(int row, int column) override { console_.Locate(row, column); }
  int Row() override { return console_.Row(); }
  void Clear() override { console_.Clear(); }
  void Print(std::string_view text, bool line_end) override { console_.Print(text, line_end); }
  void Message(std::string_view text) override {
    if (text != "File not found") console_.Message(text);
  }
  std::string InKey() override { return console_.InKey(); }
  void Beep() override { console_.Beep(); }
  void Leave() override { console_.Leave(); }
  void Report(std::string_view line) override { console_.Report(line); }
  void Suspend() override { console_.Suspend(); }
  void Resume() override { console_.Resume(); }

 private:
  host::Console& console_;
};

struct Reading {
  compare::Request request;
  std::optional<compare::Walked> walked;  // a single file is summed at once
  compare::WalkRequest walk;
};

// Reads the target's form; maps a Linux folder or a volume as a free drive letter. Returns
// the status of a refusal, or nothing.
std::optional<int> ReadTarget(const CompareOptions& options, host::DriveTable& drives,
                              Reading& reading) {
  compare::Request& request = reading.request;
  request.target = options.target;
  reading.walk.subdirs = !options.no_subdirs;
  reading.walk.folder_sums = options.top > 0;
  if (IsDosTarget(options.target)) {
    request.read_as = compare::ReadAs::kDos;
    const char letter = options.target[0];
    if (!drives.Has(letter)) {
      return Failure("no drive " + std::string(1, letter) + ": (TALLYGAP_DRIVE_" +
                     std::string(1, static_cast<char>(letter & ~0x20)) + " maps one)");
    }
    reading.walk.dos_target = host::Utf8ToCp437(options.target);
    if (const host::FatVolume* volume = drives.Volume(letter)) {
      TakeVolume(*volume, request);
    } else {
      TakeMount(host::LookAt(drives.Root(letter)), request);
    }
    const host::HostPath place = host::Resolve(drives, reading.walk.dos_target);
    const bool pattern = reading.walk.dos_target.find_first_of("*?") != std::string::npos;
    if (!pattern && place.found) {
      const bool folder = place.volume != nullptr
                              ? place.entry.IsDirectory()
                              : host::LookAt(place.path).kind == host::PathKind::kFolder;
      if (!folder) reading.walk.subdirs = false;
    }
    return std::nullopt;
  }
  const host::PathFacts facts = host::LookAt(options.target);
  const char letter = FreeLetter(drives);
  switch (facts.kind) {
    case host::PathKind::kMissing:
      return Failure("cannot access '" + options.target + "': " + facts.why);
    case host::PathKind::kOther:
      return Failure("'" + options.target + "' is neither a folder, a file nor a block device");
    case host::PathKind::kFolder:
      request.read_as = compare::ReadAs::kFolder;
      TakeMount(facts, request);
      if (letter == 0) return Failure("no drive letter is left to map '" + options.target + "'");
      drives.Map(letter, facts.absolute);
      reading.walk.dos_target = std::string(1, letter) + ":\\";
      return std::nullopt;
    case host::PathKind::kFile:
    case host::PathKind::kBlockDevice: break;
  }
  if (!options.as_file) {
    if (host::HoldsExfat(options.target, options.partition)) {
      return Failure("'" + options.target +
                     "' holds an exFAT volume, which cannot be read yet (--as-file measures it "
                     "as one file)");
    }
    std::shared_ptr<host::FatVolume> volume;
    try {
      volume = host::FatVolume::Open(facts.absolute, options.partition);
    } catch (const host::FatVolumeError& error) {
      if (facts.kind == host::PathKind::kBlockDevice || options.partition != 0) {
        return Failure("'" + options.target + "' holds no readable FAT volume (" + error.reason +
                       ")");
      }
    }
    if (volume) {
      request.read_as = compare::ReadAs::kVolume;
      TakeVolume(*volume, request);
      if (letter == 0) return Failure("no drive letter is left to map '" + options.target + "'");
      drives.MapVolume(letter, facts.absolute, volume);
      reading.walk.dos_target = std::string(1, letter) + ":\\";
      return std::nullopt;
    }
  }
  request.read_as = compare::ReadAs::kFile;
  if (facts.kind == host::PathKind::kFile) TakeMount(facts, request);
  compare::Walked walked;
  walked.sums.Add(facts.bytes);
  reading.walked = walked;
  return std::nullopt;
}

std::optional<int> ReadVolumeOption(const CompareOptions& options, compare::Request& request) {
  if (options.volume_bytes) {
    request.volume_bytes = options.volume_bytes;
    request.volume_from = "as given";
  } else if (!options.volume_path.empty()) {
    const host::PathFacts facts = host::LookAt(options.volume_path);
    if (facts.kind == host::PathKind::kMissing) {
      return Failure("cannot access '" + options.volume_path + "': " + facts.why);
    }
    if (facts.kind != host::PathKind::kFile && facts.kind != host::PathKind::kBlockDevice) {
      return Failure("'" + options.volume_path + "' is no device or image to take a size from");
    }
    request.volume_bytes = facts.bytes;
    request.volume_from = "the size of " + options.volume_path;
  }
  return std::nullopt;
}

std::string Rendered(const CompareOptions& options, const compare::Comparison& comparison) {
  switch (options.format) {
    case CompareFormat::kCsv: return compare::CsvForm(comparison);
    case CompareFormat::kJson: return compare::JsonForm(comparison);
    case CompareFormat::kText: break;
  }
  return compare::TextForm(comparison,
                           {.exact_bytes = options.bytes, .unicode = host::LocaleIsUtf8()});
}

}  // namespace

int RunCompare(int argc, char** argv, host::Console& console) {
  std::string error;
  const std::optional<CompareOptions> options = ReadCompareOptions(argc, argv, error);
  if (!options) return UsageError(error);
  if (options->help) return host::WriteOut(CompareHelp()) ? kFine : kUnread;
  host::DriveTable drives = host::DriveTable::FromEnvironment();
  Reading reading;
  if (const auto refused = ReadTarget(*options, drives, reading)) return *refused;
  if (const auto refused = ReadVolumeOption(*options, reading.request)) return *refused;
  reading.request.formats = options->formats;
  reading.request.top = options->top;
  reading.request.top_cluster = options->cluster;
  compare::Walked walked;
  if (reading.walked) {
    walked = *reading.walked;
  } else {
    WalkConsole walk_console(console);
    host::RealHost real_host(1, argv, std::move(drives), walk_console);
    host::StatusLine status;
    try {
      walked = compare::WalkListing(real_host, reading.walk, status);
    } catch (const host::DosError& failure) {
      status.Clear();
      console.Leave();
      real_host.Abandon();
      return Failure("the target cannot be read: " + host::ErrorReport(failure.number));
    }
    console.Leave();
  }
  const compare::Comparison comparison = compare::Compare(reading.request, walked);
  if (!host::WriteOut(Rendered(*options, comparison))) {
    host::WriteErrorLine("tallygap: standard output could not be written");
    return kUnread;
  }
  return walked.folders_left_out > 0 ? kUnread : kFine;
}

}  // namespace driver
