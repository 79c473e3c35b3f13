// CHKDSK: the disk report of a drive, its figures taken from the file system of the drive's
// directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/commands/dos_commands.h"

namespace host {

/// What CHKDSK counts of a volume it reads itself, in bytes of whole allocation units.
struct VolumeContents {
  std::uint64_t bad_bytes = 0;
  std::uint64_t hidden_files = 0;  // hidden or system files
  std::uint64_t hidden_bytes = 0;
  std::uint64_t directories = 0;
  std::uint64_t directory_bytes = 0;
  std::uint64_t user_files = 0;
  std::uint64_t user_bytes = 0;
};

/// What CHKDSK reports of a drive.
struct DiskFigures {
  std::uint64_t total_bytes = 0;
  std::uint64_t available_bytes = 0;
  std::uint64_t unit_bytes = 0;  // the file system's fundamental block size
  std::uint64_t total_units = 0;
  std::uint64_t available_units = 0;
  std::uint32_t serial = 0;
  /// "Volume PHOTOS      created 12-24-2026 3:27a" for a labelled volume; empty without.
  std::string volume_line;
  /// For a volume drive: its files and directories, each line shown when it counts any.
  std::optional<VolumeContents> contents;
};

/// The figures of the file system holding a host directory; nothing when it cannot be asked.
std::optional<DiskFigures> ReadDiskFigures(const std::string& directory);

/// The figures of a FAT volume, its whole tree walked.
DiskFigures FatDiskFigures(const class FatVolume& volume);

/// The figures of an exFAT volume, its whole tree walked.
DiskFigures ExfatDiskFigures(const class ExfatVolume& volume);

/// The report in MS-DOS 6.22's layout: the figures right-aligned in one column that ends in
/// column 13 (further right when a figure is wider), "," between groups of three digits, CR LF
/// line ends, no memory lines.
std::string ChkdskReport(const DiskFigures& figures);

}  // namespace host
