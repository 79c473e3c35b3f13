// The seam a comparison of cluster sizes crosses besides the DOS host: what a Linux path is,
// the drives a target is read through (a Linux folder or a FAT volume mapped as a free letter),
// commands of the DOS host run over them, and the plain standard streams with a progress line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_system.h"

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

/// A FAT volume as its boot sector gives it.
struct VolumeFacts {
  FileSystem fs = FileSystem::kFat12;
  std::uint64_t cluster_bytes = 0;
  std::uint64_t volume_bytes = 0;
};

/// Why a file or device was not mapped as a FAT volume.
struct VolumeRefusal {
  enum class Kind {
    kNoVolume,  // it holds none (or none that can be read)
    kCutShort,  // its boot sector describes more than the file holds
    kNoLetter,  // no drive letter is left to map it
  };
  Kind kind = Kind::kNoVolume;
  std::string why;  // in words, for the message ("no FAT boot sector")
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
  /// Whether the file or device holds an exFAT volume (`partition` 1-4 of its MBR, 0 any).
  virtual bool HoldsExfat(const std::string& path, int partition) = 0;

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
  /// Messages of the commands about a letter mapped above name what they cannot read from
  /// `shown`, the Linux path the user gave ("cannot read directory 'photos/private'"), not by
  /// the letter.
  virtual void ShowLetterAs(char letter, const std::string& shown) = 0;
  /// Opens the FAT volume in a file or device and maps it at a free letter; nothing, with the
  /// reason in `refusal`, when it holds none, one cut short, or no letter is free.
  virtual std::optional<VolumeFacts> MapVolume(const std::string& path, int partition, char& letter,
                                               VolumeRefusal& refusal) = 0;
  /// Runs a command line through the DOS host over the drives as mapped so far, its standard
  /// output handed to `line` one line at a time (code page 437, without the line end) as the
  /// command makes it, in place of the console; its messages go to standard error. Throws
  /// Interrupted after SIGINT, SIGTERM or SIGHUP, HostFailure when the host cannot run it.
  virtual void RunForLines(std::string_view command_line,
                           const std::function<void(std::string_view)>& line) = 0;
  /// How many folders the commands run so far could not read (each had its message).
  virtual std::uint64_t FoldersLeftOut() = 0;

  /// Writes every byte to standard output; false when it could not be written.
  virtual bool WriteOut(std::string_view bytes) = 0;
  /// Writes a line (a line end added) to standard error.
  virtual void WriteErrorLine(std::string_view line) = 0;
  /// Whether the locale's character set is UTF-8.
  virtual bool LocaleIsUtf8() = 0;
  virtual Progress& progress() = 0;
};

}  // namespace host
