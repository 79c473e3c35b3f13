// A FAT volume from any bytes: the image is opened, DIR /S /A lists it in both layouts, the walk
// hands out its entries, CHKDSK reports it and every file of the root is read. Whatever the
// bytes, nothing reads outside the image, nothing loops for ever, the walk starts at the start
// and hands out no dot, and CHKDSK never counts more free units than there are.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "host/commands/dos_chkdsk.h"
#include "host/commands/dos_commands.h"
#include "host/fat/fat_volume.h"
#include "host/files/drive_table.h"

namespace {

struct Discard : host::CommandOutput {
  void Out(std::string_view bytes) override { size += bytes.size(); }
  void Message(std::string_view) override {}
  std::size_t size = 0;
};

// The walk's events, each checked against the order they come in.
struct Entries : host::WalkReceiver {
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

// One file in memory, rewritten for each input, named by its /proc path.
int ImageFile() {
  static const int fd = memfd_create("fat-image", MFD_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ImageFile();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  std::shared_ptr<host::FatVolume> volume;
  try {
    volume = host::FatVolume::Open("/proc/self/fd/" + std::to_string(fd));
  } catch (const host::VolumeError&) {
    return 0;
  }
  const host::DiskFigures figures = host::FatDiskFigures(*volume);
  FUZZ_CHECK(figures.available_units <= figures.total_units, "more free units than units");
  host::DriveTable drives;
  drives.Map('C', "/nonexistent");
  drives.MapVolume('F', "image", volume);
  Discard output;
  for (host::Personality personality :
       {host::Personality::kWindows95, host::Personality::kMsDos622}) {
    host::CommandContext context{drives, personality, output};
    host::Dir(context, "F:\\ /S /A");
    host::Dir(context, "F:\\*.TXT /S /ON");
  }
  host::CommandContext context{drives, host::Personality::kWindows95, output};
  Entries entries;
  host::WalkEntries(context, "F:\\", true, entries);
  std::vector<host::FatEntry> root;
  std::string bytes;
  if (volume->ReadDirectory(volume->Root(), root)) {
    for (const host::FatEntry& entry : root) {
      if (!entry.IsDirectory() && volume->ReadFile(entry, bytes))
        FUZZ_CHECK(bytes.size() == entry.size, "a file read is not its size");
    }
  }
  return 0;
}
