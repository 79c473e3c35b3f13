// What the fuzz targets of the volume readers share: the input as an image file, an output
// that keeps nothing, the walk's events checked as they come, and the listings DIR makes of
// the volume mapped at F:.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "host/commands/dos_commands.h"
#include "host/files/drive_table.h"
#include "host/walk_entries.h"

namespace fuzz {

struct Discard : host::CommandOutput {
  void Out(std::string_view bytes) override { size += bytes.size(); }
  void Message(std::string_view) override {}
  std::size_t size = 0;
};

/// The input written into one file in memory, rewritten for each input; its /proc path, or
/// nothing when it cannot be written.
inline std::string ImageOf(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("volume-image", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0) return "";
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return "";
  return "/proc/self/fd/" + std::to_string(fd);
}

/// The walk's events, each checked against the order they come in.
struct CheckedEntries : host::WalkReceiver {
  void Folder(std::string_view path) override {
    FUZZ_CHECK(folders++ > 0 || path.empty(), "the start is not the first folder");
  }
  void Entry(const host::WalkEntry& entry) override {
    FUZZ_CHECK(folders > 0, "an entry before its folder");
    FUZZ_CHECK(!entry.folder || entry.size == 0, "a folder with a size");
    FUZZ_CHECK(entry.name != "." && entry.name != "..", "a dot handed out");
  }
  void Unreadable(std::string_view, int) override {}
  std::size_t folders = 0;
};

/// DIR /S /A of F: in both layouts, a pattern sorted, and the walk's entries of F:.
inline void ListEveryWay(const host::DriveTable& drives) {
  Discard output;
  for (host::Personality personality :
       {host::Personality::kWindows95, host::Personality::kMsDos622}) {
    host::CommandContext context{drives, personality, output};
    host::Dir(context, "F:\\ /S /A");
    host::Dir(context, "F:\\*.TXT /S /ON");
  }
  host::CommandContext context{drives, host::Personality::kWindows95, output};
  CheckedEntries entries;
  host::WalkEntries(context, "F:\\", true, entries);
}

}  // namespace fuzz
