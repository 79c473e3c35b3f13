// CHKDSK: the disk report, from statvfs of the drive's directory; it reads no files and
// fixes nothing.
#include "host/commands/dos_chkdsk.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "host/commands/dir_layout.h"
#include "host/exfat/exfat_volume.h"
#include "host/fat/fat_volume.h"
#include "host/posix/volume_serial.h"
#include "host/text.h"

namespace host {
namespace {

// Builds the CHKDSK report in two halves: a DiskFigures is filled from the drive, and ChkdskReport
// turns it into text without touching the disk. Chkdsk joins them: it takes the drive letter from
// the arguments, uses the figures of a FAT or exFAT volume if the drive is one, and otherwise asks
// the host file system through statvfs. An absent drive and a failed query end in the same
// message.
std::string GroupedText(std::uint64_t value) {
  std::array<char, 32> buffer;
  return std::string(Grouped(value, buffer));
}

// MS-DOS 6.22 ends every figure in column 13; a figure wider than that moves the column for
// all of them.
std::string Figure(std::uint64_t value, std::size_t width) {
  std::string grouped = GroupedText(value);
  // The width must be at least the length of the grouped text, since the subtraction is unsigned
  // and would wrap. ChkdskReport ensures this by measuring its figures first.
  grouped.insert(0, width - grouped.size(), ' ');
  return grouped;
}

// The first word that is not a switch names the drive ("C:", "c:\data"); without one the
// drive is the current one.
char DriveOf(std::string_view arguments, char current) {
  std::size_t i = 0;
  while (i < arguments.size()) {
    while (i < arguments.size() && (arguments[i] == ' ' || arguments[i] == '\t')) ++i;
    std::size_t end = arguments.find_first_of(" \t", i);
    if (end == std::string_view::npos) end = arguments.size();
    std::string_view word = arguments.substr(i, end - i);
    if (!word.empty() && word[0] != '/') {
      // "e:\sub" gives E, while "data" gives the current drive; words after this one are not
      // looked at.
      const bool lettered = word.size() >= 2 && word[1] == ':' && IsAsciiLetter(word[0]);
      return lettered ? UpperAscii(word[0]) : current;
    }
    i = end;
  }
  return current;
}

}  // namespace

std::optional<DiskFigures> ReadDiskFigures(const std::string& directory) {
  struct statvfs vfs {};
  struct stat info {};
  if (statvfs(directory.c_str(), &vfs) != 0 || stat(directory.c_str(), &info) != 0)
    return std::nullopt;
  DiskFigures figures;
  // f_blocks and f_bavail count in f_frsize units; f_bsize steps in only when that field is zero.
  figures.unit_bytes = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  figures.total_units = vfs.f_blocks;
  // f_bavail leaves out blocks reserved for privileged users, so total minus available can be more
  // than the space in use.
  figures.available_units = vfs.f_bavail;
  figures.total_bytes = figures.total_units * figures.unit_bytes;
  figures.available_bytes = figures.available_units * figures.unit_bytes;
  figures.serial = VolumeSerial(vfs, info.st_dev);
  return figures;
}

std::string ChkdskReport(const DiskFigures& figures) {
  char serial[48];
  // The serial prints as two halves: 0x391DC945 becomes 391D-C945.
  std::snprintf(serial, sizeof serial, "Volume Serial Number is %04X-%04X\r\n",
                static_cast<unsigned>(figures.serial >> 16),
                static_cast<unsigned>(figures.serial & 0xFFFFu));
  // Without contents every count is zero, so the lines for files, directories and bad sectors drop
  // out.
  const VolumeContents contents = figures.contents.value_or(VolumeContents{});
  // Measured over all figures before the first is printed, whether shown or not. 13 is the
  // minimum, so 362,496 gets 6 blanks in front.
  std::size_t width = 13;
  for (std::uint64_t value :
       {figures.total_bytes, figures.available_bytes, figures.unit_bytes, figures.total_units,
        figures.available_units, contents.bad_bytes, contents.hidden_bytes,
        contents.directory_bytes, contents.user_bytes}) {
    width = std::max(width, GroupedText(value).size());
  }
  std::string text = "\r\n";
  if (!figures.volume_line.empty()) text += figures.volume_line + "\r\n";
  text += serial;
  text += "\r\n";
  text += Figure(figures.total_bytes, width) + " bytes total disk space\r\n";
  if (contents.bad_bytes != 0)
    text += Figure(contents.bad_bytes, width) + " bytes in bad sectors\r\n";
  const auto count_line = [&](std::uint64_t bytes, std::uint64_t count, const char* one,
                              const char* many) {
    // A group is dropped by its count, not its bytes: files that take no space still get a line.
    if (count == 0) return;
    text += Figure(bytes, width) + " bytes in " + GroupedText(count) + " " +
            (count == 1 ? one : many) + "\r\n";
  };
  count_line(contents.hidden_bytes, contents.hidden_files, "hidden file", "hidden files");
  count_line(contents.directory_bytes, contents.directories, "directory", "directories");
  count_line(contents.user_bytes, contents.user_files, "user file", "user files");
  text += Figure(figures.available_bytes, width) + " bytes available on disk\r\n";
  text += "\r\n";
  text += Figure(figures.unit_bytes, width) + " bytes in each allocation unit\r\n";
  text += Figure(figures.total_units, width) + " total allocation units on disk\r\n";
  text += Figure(figures.available_units, width) + " available allocation units on disk\r\n";
  return text;
}

void Chkdsk(CommandContext& context, std::string_view arguments) {
  const char drive = DriveOf(arguments, context.drives.current());
  // The presence check comes first, so the lookups below are made only for a drive that exists.
  if (!context.drives.Has(drive)) {
    context.output.Message(kInvalidDriveMessage);
    return;
  }
  if (const FatVolume* volume = context.drives.Fat(drive))
    return context.output.Out(ChkdskReport(FatDiskFigures(*volume)));
  if (const ExfatVolume* volume = context.drives.Exfat(drive))
    return context.output.Out(ChkdskReport(ExfatDiskFigures(*volume)));
  std::optional<DiskFigures> figures = ReadDiskFigures(context.drives.Root(drive));
  if (!figures) {
    context.output.Message(kInvalidDriveMessage);
    return;
  }
  context.output.Out(ChkdskReport(*figures));
}

}  // namespace host
