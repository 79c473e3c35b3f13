// The seam a comparison of cluster sizes crosses besides the DOS host: what a Linux path is,
// the drives a target is read through (a Linux folder, a FAT or an exFAT volume mapped as a
// free letter), the walk of a target over them handing out its entries, and the plain
// standard streams with a progress line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_system.h"
#include "host/walk_entries.h"

namespace host {

enum class PathKind { kMissing, kFolder, kFile, kBlockDevice, kOther };

struct PathFacts {
  PathKind kind = PathKind::kMissing;
  std::string why;          // kMissing: the system's reason ("No such file or directory")
  std::string absolute;     // the path without links, "." or ".."
  std::uint64_t bytes = 0;  // a file's size (through a link, the file's), a device's capacity
  /// The mount that holds the path, when it is FAT ("fat") or exFAT ("exfat"): its cluster
  /// size and count, its device ("/dev/sdb1") and the device's capacity, when the system
  /// gives them.
  std::string mount_fs;
  std::uint64_t mount_cluster = 0;
  std::uint64_t mount_clusters = 0;
  std::string mount_device;
  std::optional<std::uint64_t> mount_bytes;
};

/// A FAT or exFAT volume as its boot sector gives it.
struct VolumeFacts {
  FileSystem fs = FileSystem::kFat12;
  std::uint64_t cluster_bytes = 0;
  std::uint64_t volume_bytes = 0;
  bool from_backup = false;        // exFAT's main boot region is damaged: its backup was read
  std::uint64_t offset_bytes = 0;  // where it starts in the file or device: a partition's start
};

/// Why a file or device was not mapped as a FAT or exFAT volume.
struct VolumeRefusal {
  enum class Kind {
    kNoVolume,  // it holds none (or none that can be read)
    kCutShort,  // its boot sector describes more than the file holds
    kNoLetter,  // no drive letter is left to map it
  };
  Kind kind = Kind::kNoVolume;
  std::string why;     // in words, for the message ("no FAT boot sector")
  bool exfat = false;  // the cause is the exFAT reader's (a volume cut short is exFAT)
};

/// A line of progress on standard error, shown only on a terminal, at most ten times a second.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual bool active() const = 0;
  /// Whether a new text would be drawn now; callers make the text only then.
  virtual bool Due() const = 0;
  virtual void Show(std::string_view text) = 0;
  /// Erases the line.
  virtual void Clear() = 0;
};

class TargetSystem {
 public:
  virtual ~TargetSystem() = default;
  virtual PathFacts LookAt(const std::string& path) = 0;

  /// The drives as the environment maps them (letter in either case).
  virtual bool HasDrive(char letter) = 0;
  /// A volume drive's volume; nothing for a folder drive.
  virtual std::optional<VolumeFacts> DriveVolume(char letter) = 0;
  /// A folder drive's folder.
  virtual std::string DriveFolder(char letter) = 0;
  /// What a DOS path (code page 437) names: a folder, a file, or nothing (kMissing).
  virtual PathKind DosPathKind(std::string_view dos_path) = 0;

  /// Maps a Linux folder at a free letter and returns the letter, 0 when none is free.
  virtual char MapFolder(const std::string& folder) = 0;
  /// Opens the FAT or exFAT volume in a file or device and maps it at a free letter; nothing,
  /// with the reason in `refusal`, when it holds neither, one cut short, or no letter is free.
  virtual std::optional<VolumeFacts> MapVolume(const std::string& path, int partition, char& letter,
                                               VolumeRefusal& refusal) = 0;
  /// Walks a DOS target (code page 437: "Z:\", "E:\DATA", "C:\*.TXT", one file) over the
  /// drives as mapped so far, as DIR walks it with every attribute and through the
  /// sub-folders when `subdirs`, handing its entries to `receiver` (walk_entries.h; paths
  /// below the folder the walk starts in, which for a pattern or one file is the folder they
  /// stand in). Takes no lock on C: and writes nothing there. Throws Interrupted after SIGINT,
  /// SIGTERM or SIGHUP.
  virtual void Walk(std::string_view dos_target, bool subdirs, WalkReceiver& receiver) = 0;

  /// Writes every byte to standard output; false when it could not be written.
  virtual bool WriteOut(std::string_view bytes) = 0;
  /// Writes a line (a line end added) to standard error.
  virtual void WriteErrorLine(std::string_view line) = 0;
  /// Whether the locale's character set is UTF-8.
  virtual bool LocaleIsUtf8() = 0;
  virtual Progress& progress() = 0;
};

}  // namespace host
