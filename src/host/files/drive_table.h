// Drive letters mapped onto host directories, and DOS paths resolved below them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/exfat/exfat_volume.h"
#include "host/fat/fat_volume.h"

namespace host {

class DriveTable {
 public:
  /// From TALLYGAP_DRIVE_A ... TALLYGAP_DRIVE_Z; C: defaults to $HOME and D: to "/". A
  /// variable naming a regular file or a block device maps a FAT or exFAT volume
  /// (TALLYGAP_PARTITION_x choosing the partition of a partitioned disk). Throws HostFailure
  /// for a mapping to a folder that does not exist, to a file that holds no volume it can
  /// read, and for C: on a volume.
  static DriveTable FromEnvironment();

  /// How many of those variables name a regular file or a block device, other than C:'s: the
  /// volumes FromEnvironment opens, each holding a descriptor for the whole run.
  static unsigned long VolumeDrivesInEnvironment();

  void Map(char letter, std::string host_directory);
  /// Maps a drive onto a FAT or an exFAT volume; `image` is the file or device that holds it.
  void MapVolume(char letter, std::string image, std::shared_ptr<const FatVolume> volume);
  void MapVolume(char letter, std::string image, std::shared_ptr<const ExfatVolume> volume);
  bool Has(char letter) const;
  /// The host directory of a mapped drive (letter in either case); for a volume drive the
  /// file or device that holds it.
  const std::string& Root(char letter) const;
  /// The FAT volume of a FAT volume drive; null for any other drive.
  const FatVolume* Fat(char letter) const;
  /// The exFAT volume of an exFAT volume drive; null for any other drive.
  const ExfatVolume* Exfat(char letter) const;
  /// Whether the drive reads a volume (FAT or exFAT) rather than a folder.
  bool IsVolume(char letter) const { return Fat(letter) != nullptr || Exfat(letter) != nullptr; }
  /// Why a file or device could not be mapped as a volume drive.
  struct Refusal {
    std::string why;
    bool cut_short = false;  // its boot sector describes more than the file holds
    bool exfat = false;      // the cause is the exFAT reader's
  };
  /// Opens the FAT or exFAT volume in a file or device (`partition` 1-4 of its MBR, 0 the
  /// first of either's type) and maps it at `letter`; the cause when it holds neither.
  std::optional<Refusal> MapVolumeIn(char letter, const std::string& path, int partition);
  /// Notes on the volumes as they were opened, one line each ("F: card.img: the main boot
  /// region is damaged; its backup is read"), for the user to see at the start.
  const std::vector<std::string>& notes() const { return notes_; }
  /// The last mapped letter, 'D' at the least.
  char LastLetter() const;
  char current() const { return 'C'; }

 private:
  std::array<std::string, 26> roots_;
  std::array<std::shared_ptr<const FatVolume>, 26> fat_;
  std::array<std::shared_ptr<const ExfatVolume>, 26> exfat_;
  std::vector<std::string> notes_;
};

/// The one-line CONFIG.SYS the layer answers with when C: has none: "LASTDRIVE=" and the last
/// mapped letter, with CR LF ("LASTDRIVE=D\r\n").
std::string ConfigSysAnswer(const DriveTable& drives);

/// Where a DOS path is on a volume drive.
struct VolumePlace {
  const FatVolume* fat = nullptr;  // the drive's volume: one of the two
  const ExfatVolume* exfat = nullptr;
  /// The path below the volume's root in short names ("\SUB\LONGNA~1", code page 437;
  /// components that do not exist kept as typed).
  std::string path;
  FatEntry fat_entry;  // the entry found (the root's stand-in for the root)
  ExfatEntry exfat_entry;
  bool IsDirectory() const {
    return fat != nullptr ? fat_entry.IsDirectory() : exfat_entry.IsDirectory();
  }
};

/// A DOS path resolved onto the host: a Linux path on a folder drive, a place on a volume
/// drive.
struct HostPath {
  char drive = 0;            // 'A'-'Z'
  bool drive_found = false;  // the drive is mapped
  /// On a folder drive, the host path (UTF-8); components that do not exist are kept as
  /// typed. Empty on a volume drive.
  std::string path;
  bool found = false;         // every component exists
  bool parent_found = false;  // every component but the last exists (and is a directory)
  /// On a volume drive, the place on its volume.
  std::optional<VolumePlace> volume;
  /// With ResolveDisplay::kShortNames, on a folder drive: the path as DIR shows it, the drive
  /// and the short name of each component that exists ("C:\DATA\LONGNA~1"), the others as
  /// typed.
  std::string display;
};

enum class ResolveDisplay { kNone, kShortNames };

/// The components of a path (the drive letter already removed) split at any of `separators`,
/// with "." and ".." taken lexically: "." is dropped, ".." removes the component before it and
/// never climbs above the root. The views point into `path`.
std::vector<std::string_view> PathComponents(std::string_view path,
                                             std::string_view separators = "\\/");

/// Resolves a DOS path (code page 437) below its drive: without a drive letter it is on the
/// current drive, a leading "\" is the drive's root, a relative path starts at the root too;
/// components match case-blind (an exact match wins, else the first in directory order) or by
/// the 8.3 short name DIR shows; "." and ".." are taken lexically and ".." stops at the root.
HostPath Resolve(const DriveTable& drives, std::string_view dos_path,
                 ResolveDisplay display = ResolveDisplay::kNone);

}  // namespace host
