// The comparison run: options, the target's reading, the drive it is mapped as, the walk,
// the comparison and its form on standard output.
#include "driver/compare_command.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "compare/forms.h"
#include "compare/listing_walk.h"
#include "compare/name_checks.h"
#include "driver/compare_options.h"
#include "host/cp437.h"
#include "host/dos_error.h"
#include "host/text.h"

namespace driver {
namespace {

// The two results of a run. kUnread also stands for output that could not be written and for a
// comparison that was printed but had folders left out.
constexpr int kFine = 0;
constexpr int kUnread = 1;

// "E:\DATA", "e:photos": a letter and a colon, whether or not that drive is defined.
bool IsDriveForm(const std::string& target) {
  // The length is tested first, so an empty or one-character target is never indexed past its end.
  return target.size() >= 2 && target[1] == ':' && host::IsAsciiLetter(target[0]);
}

// The mount's figures for a folder or file on a FAT or exFAT file system.
void TakeMount(const host::PathFacts& facts, compare::Request& request) {
  // Without a file system name the request stays as it was, with no actual cluster or type from
  // the mount.
  if (facts.mount_fs.empty()) return;
  request.actual_cluster = facts.mount_cluster;
  // Whatever is not exFAT counts as FAT here, and its type follows from the number of clusters.
  request.actual_fs =
      facts.mount_fs == "exfat" ? host::FileSystem::kExfat : host::FatTypeOf(facts.mount_clusters);
  if (facts.mount_bytes) {
    request.volume_bytes = facts.mount_bytes;
    // The source of the size is either a fixed phrase or a path; the path goes into a field of its
    // own.
    if (facts.mount_device.empty()) {
      request.volume_from = "its device";
    } else {
      request.volume_from_path = facts.mount_device;
    }
  }
}

// What the comparison's receivers (the sums, the name checks and the folders' space) find in
// the walk that `feed` hands them.
template <typename Feed>
compare::Walked Gathered(bool folder_sums, const std::vector<host::FileSystem>& formats,
                         Feed feed) {
  // The three receivers share one pass over the target. They are locals handed out by address, so
  // `feed` must finish with them before it returns.
  compare::WalkSums sums(folder_sums);
  compare::NameChecks names;
  compare::FolderSpace space(formats, "");  // mkfs makes no label entry
  feed({&sums, &names, &space});
  // Has to follow the whole feed and come before `space` is moved into the result.
  space.Finish();
  // The sums' result is moved out first and then completed with the other two findings; `sums` is
  // not used again.
  compare::Walked walked = std::move(sums.walked());
  walked.names = names.Findings();
  walked.folder_space = std::move(space);
  return walked;
}

// Unlike TakeMount, this sets all four fields without a condition, because a volume that was read
// supplies its own figures. `device` only chooses the wording.
void TakeVolume(const host::VolumeFacts& volume, bool device, compare::Request& request) {
  request.actual_cluster = volume.cluster_bytes;
  request.actual_fs = volume.fs;
  request.volume_bytes = volume.volume_bytes;
  request.volume_from = device ? "the device's own" : "the image's own";
}

// Carries one comparison from options to exit status. The reading steps fill `request_` (what is
// compared and reported) and `walk_` (how the target is listed). Each returns nothing to go on, or
// the status with which the run ends after its message has been written.
class CompareRun {
 public:
  CompareRun(host::TargetSystem& system, const CompareOptions& options)
      : system_(system), options_(options) {}

  // The target is read before the volume option, since the option replaces volume figures that the
  // target supplied.
  int Run() {
    request_.target = options_.target;
    request_.formats = options_.formats;
    request_.top = options_.top;
    request_.top_cluster = options_.cluster;
    request_.margin_percent = options_.margin_percent;
    walk_.subdirs = !options_.no_subdirs;
    walk_.folder_sums = options_.top > 0;
    if (const auto refused = ReadTarget()) return *refused;
    if (const auto refused = ReadVolumeOption()) return *refused;
    // Already filled when the target is measured as one file; everything else is walked here.
    if (!walked_) {
      try {
        walked_ = Gathered(walk_.folder_sums, request_.formats,
                           [this](std::initializer_list<host::WalkReceiver*> receivers) {
                             compare::WalkTarget(system_, walk_, receivers);
                           });
      } catch (const host::DosError& failure) {
        // Takes the progress display away before the error line is written.
        system_.progress().Clear();
        return Failure("the target cannot be read: " + host::ErrorReport(failure.number));
      }
    }
    const compare::Comparison comparison = compare::Compare(request_, *walked_);
    // The whole form is built before anything is written, so a failed write is the only way to end
    // with part of it.
    if (!system_.WriteOut(Rendered(comparison))) {
      system_.WriteErrorLine("tallygap: standard output could not be written");
      return kUnread;
    }
    // The comparison is printed even when folders could not be read; only the status tells a
    // caller that the sums are incomplete.
    return walked_->folders_left_out > 0 ? kUnread : kFine;
  }

 private:
  // Writes the message and returns the status, so a caller can report and stop in one return
  // statement. The line may quote names from the command line, so it goes through PrintableValue
  // as a whole.
  int Failure(const std::string& line) {
    system_.WriteErrorLine("tallygap: " + host::PrintableValue(line, 400));
    return kUnread;
  }

  // A target with a colon is a DOS target when its drive is defined; else a Linux path.
  std::optional<int> ReadTarget() {
    const std::string& target = options_.target;
    const bool drive_form = IsDriveForm(target);
    // The drive must be defined as well: with no drive E, "e:photos" is looked up as a Linux path
    // of that name.
    if (drive_form && system_.HasDrive(target[0])) return ReadDosTarget();
    const host::PathFacts facts = system_.LookAt(target);
    switch (facts.kind) {
      case host::PathKind::kMissing:
        return Failure("cannot access '" + target + "': " + facts.why +
                       (drive_form ? NoDrive(target[0]) : ""));
      case host::PathKind::kOther:
        return Failure("'" + target + "' is neither a folder, a file nor a block device");
      case host::PathKind::kFolder:
        request_.read_as = compare::ReadAs::kFolder;
        TakeMount(facts, request_);
        // MapFolder's letter is passed straight on; MapAsDrive turns a letter of 0 into the
        // refusal.
        return MapAsDrive(system_.MapFolder(facts.absolute));
      case host::PathKind::kFile:
      case host::PathKind::kBlockDevice: break;
    }
    // With as_file set, no volume is looked for and the target goes straight to the single-file
    // measure below.
    if (!options_.as_file) {
      // MapVolume fills `letter` when it finds a volume and `refusal` when it does not.
      char letter = 0;
      host::VolumeRefusal refusal;
      if (const auto volume =
              system_.MapVolume(facts.absolute, options_.partition, letter, refusal)) {
        request_.read_as = compare::ReadAs::kVolume;
        walk_.volume = true;
        TakeVolume(*volume, facts.kind == host::PathKind::kBlockDevice, request_);
        // An offset of 0 means the volume starts where the target does, so the target itself is
        // named as the device. Otherwise the volume is a partition inside it.
        if (volume->offset_bytes == 0) {
          request_.device = target;
        } else {
          request_.partition_of = target;
        }
        NoteBackup(*volume);
        return MapAsDrive(letter);
      }
      // Only kNoVolume goes on to the tests below. The other two kinds end the run with a message
      // of their own.
      switch (refusal.kind) {
        case host::VolumeRefusal::Kind::kNoLetter: return Failure(refusal.why);
        case host::VolumeRefusal::Kind::kCutShort:
          return Failure("'" + target + "' holds " + (refusal.exfat ? "an exFAT" : "a FAT") +
                         " volume cut short (" + refusal.why +
                         "; --as-file measures it as one file)");
        case host::VolumeRefusal::Kind::kNoVolume: break;
      }
      // A file that names exFAT (its boot sector, its partition's type) is a card's image:
      // measured as one file, its damage would pass unsaid.
      if (refusal.exfat) {
        return Failure("'" + target + "' holds an exFAT volume that cannot be read (" +
                       refusal.why + "; --as-file measures it as one file)");
      }
      // A block device, or a partition asked for by number, cannot stand for an ordinary file.
      // Only a regular file without a partition falls through to be measured as one.
      if (facts.kind == host::PathKind::kBlockDevice || options_.partition != 0) {
        return Failure("'" + target + "' holds no readable FAT or exFAT volume (" + refusal.why +
                       ")");
      }
    }
    request_.read_as = compare::ReadAs::kFile;
    // A block device taken as a file has no folder of its own to give mount figures, so its actual
    // cluster stays unset.
    if (facts.kind == host::PathKind::kFile) TakeMount(facts, request_);
    // The file alone in a volume's root, summed at once: no folder to rank.
    const std::string name = target.substr(target.find_last_of('/') + 1);
    const host::WalkEntry file{.name = name, .size = facts.bytes};
    walked_ = Gathered(false, request_.formats,
                       [&file](std::initializer_list<host::WalkReceiver*> receivers) {
                         // Plays the part of a walk: the root folder is announced first, then its
                         // only entry.
                         for (host::WalkReceiver* receiver : receivers) {
                           receiver->Folder("");
                           receiver->Entry(file);
                         }
                       });
    return std::nullopt;
  }

  // A volume read from its backup boot region is said, as the drives' notes are.
  void NoteBackup(const host::VolumeFacts& volume) {
    // The note goes to the error output, which keeps standard output to the comparison alone.
    if (!volume.from_backup) return;
    system_.WriteErrorLine("tallygap: '" + host::PrintableValue(options_.target, 400) +
                           "': the main boot region is damaged; its backup is read");
  }

  // For 'e' this gives " (nor is E: a drive: TALLYGAP_DRIVE_E maps one)", added to the message for
  // a missing path that looks like a drive.
  static std::string NoDrive(char letter) {
    const std::string upper(1, host::UpperAscii(letter));
    return " (nor is " + upper + ": a drive: TALLYGAP_DRIVE_" + upper + " maps one)";
  }

  std::optional<int> ReadDosTarget() {
    const std::string& target = options_.target;
    request_.read_as = compare::ReadAs::kDos;
    const char letter = target[0];
    // The listing works with the name in code page 437, while `shown` keeps the user's own
    // spelling for the report.
    walk_.dos_target = host::Utf8ToCp437(target);
    walk_.dos = true;
    walk_.shown = target;
    // A drive may stand for a volume or for a plain folder. The volume's own figures are taken
    // when there is one, else those of the mount beneath the folder.
    if (const auto volume = system_.DriveVolume(letter)) {
      walk_.volume = true;
      TakeVolume(*volume,
                 system_.LookAt(system_.DriveFolder(letter)).kind == host::PathKind::kBlockDevice,
                 request_);
      NoteBackup(*volume);
    } else {
      TakeMount(system_.LookAt(system_.DriveFolder(letter)), request_);
    }
    // One file is listed alone; a folder or a pattern through its sub-folders.
    const bool pattern = walk_.dos_target.find_first_of("*?") != std::string::npos;
    // A pattern names no single path, so it is not checked for existence; the report shows the
    // folder it applies to.
    if (pattern) {
      walk_.shown = compare::FolderOfDosTarget(target);
      return std::nullopt;
    }
    switch (system_.DosPathKind(walk_.dos_target)) {
      case host::PathKind::kMissing: return Failure("no file or folder " + target);
      case host::PathKind::kFolder: break;
      default:
        // Overrides the sub-folder setting from the options: listing a file name through
        // sub-folders would also count files of the same name further down.
        walk_.subdirs = false;
        walk_.shown = compare::FolderOfDosTarget(target);
        break;
    }
    return std::nullopt;
  }

  // Turns a letter such as E into the target "E:\" for the walk, while the report goes on showing
  // the path the user gave.
  std::optional<int> MapAsDrive(char letter) {
    if (letter == 0) return Failure("no drive letter is left to map '" + options_.target + "'");
    walk_.shown = options_.target;
    walk_.dos_target = std::string(1, letter) + ":\\";
    return std::nullopt;
  }

  std::optional<int> ReadVolumeOption() {
    // A size in bytes wins over a volume path. With neither, the figures found by ReadTarget stay.
    if (options_.volume_bytes) {
      request_.volume_bytes = options_.volume_bytes;
      request_.volume_from = "as given";
      // The path and the device or partition names left by ReadTarget belong to the size being
      // replaced and would credit the given number to them.
      request_.volume_from_path.clear();
      request_.device.clear();
      request_.partition_of.clear();
    } else if (!options_.volume_path.empty()) {
      const host::PathFacts facts = system_.LookAt(options_.volume_path);
      if (facts.kind == host::PathKind::kMissing) {
        return Failure("cannot access '" + options_.volume_path + "': " + facts.why);
      }
      // A folder has no size of its own that could stand for a volume.
      if (facts.kind != host::PathKind::kFile && facts.kind != host::PathKind::kBlockDevice) {
        return Failure("'" + options_.volume_path + "' is no device or image to take a size from");
      }
      request_.volume_bytes = facts.bytes;
      request_.volume_from = "the size of";
      request_.volume_from_path = options_.volume_path;
      request_.device = options_.volume_path;
      request_.partition_of.clear();
    }
    return std::nullopt;
  }

  // Exact bytes and the locale's character set affect the text form alone; CSV and JSON are built
  // from the comparison only.
  std::string Rendered(const compare::Comparison& comparison) {
    switch (options_.format) {
      case CompareFormat::kCsv: return compare::CsvForm(comparison);
      case CompareFormat::kJson: return compare::JsonForm(comparison);
      case CompareFormat::kText: break;
    }
    return compare::TextForm(comparison,
                             {.exact_bytes = options_.bytes, .unicode = system_.LocaleIsUtf8()});
  }

  host::TargetSystem& system_;
  // Held by reference, so the options must outlive the run; RunCompare uses the object within a
  // single expression.
  const CompareOptions& options_;
  compare::Request request_;
  compare::WalkRequest walk_;
  std::optional<compare::Walked> walked_;  // a single file is summed at once
};

}  // namespace

int RunCompare(const CompareOptions& options, host::TargetSystem& system) {
  return CompareRun(system, options).Run();
}

}  // namespace driver
