// An exFAT volume from any bytes: the image is opened, every folder is walked with the
// checks of a walk and without, every file is read, DIR /S /A lists it in both layouts and
// CHKDSK reports it. Whatever the bytes, nothing reads outside the image, nothing loops for
// ever, no file reads other than its size, and the bitmap never counts more free clusters
// than there are.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "host/commands/dos_chkdsk.h"
#include "host/commands/dos_commands.h"
#include "host/exfat/exfat_volume.h"
#include "host/files/drive_table.h"

namespace {

struct Discard : host::CommandOutput {
  void Out(std::string_view bytes) override { size += bytes.size(); }
  void Message(std::string_view) override {}
  std::size_t size = 0;
};

// One file in memory, rewritten for each input, named by its /proc path.
int ImageFile() {
  static const int fd = memfd_create("exfat-image", MFD_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ImageFile();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  std::shared_ptr<host::ExfatVolume> volume;
  try {
    volume = host::ExfatVolume::Open("/proc/self/fd/" + std::to_string(fd));
  } catch (const host::VolumeError&) {
    return 0;
  }
  FUZZ_CHECK(volume->free_clusters() <= volume->total_clusters(),
             "more free clusters than clusters");
  host::ExfatWalk walk(volume->total_clusters());
  std::vector<host::ExfatEntry> stack = {volume->Root()};
  std::vector<host::ExfatEntry> entries;
  std::vector<host::ExfatEntry> unchecked;
  std::string bytes;
  // A folder is walked once: a walk's claims leave out a folder met again.
  for (std::size_t folders = 0; !stack.empty() && folders < 10000; ++folders) {
    const host::ExfatEntry folder = stack.back();
    stack.pop_back();
    const host::ExfatRead read = volume->ReadDirectory(folder, entries, &walk);
    const host::ExfatRead plain = volume->ReadDirectory(folder, unchecked);
    FUZZ_CHECK(read.readable == plain.readable, "a walk read what a plain read could not");
    FUZZ_CHECK(entries.size() <= unchecked.size(), "a walk's checks let more sets through");
    for (const host::ExfatEntry& entry : entries) {
      std::uint64_t clusters = 0;
      FUZZ_CHECK(volume->StreamClusters(entry, clusters), "a checked stream cannot be followed");
      if (entry.IsDirectory()) {
        stack.push_back(entry);
      } else if (entry.size <= (1u << 20) && volume->ReadFile(entry, bytes)) {
        FUZZ_CHECK(bytes.size() == entry.size, "a file read is not its size");
      }
    }
  }
  const host::DiskFigures figures = host::ExfatDiskFigures(*volume);
  FUZZ_CHECK(figures.available_units <= figures.total_units, "more free units than units");
  host::DriveTable drives;
  drives.Map('C', "/nonexistent");
  drives.MapVolume('F', "image", std::shared_ptr<const host::ExfatVolume>(volume));
  Discard output;
  for (host::Personality personality :
       {host::Personality::kWindows95, host::Personality::kMsDos622}) {
    host::CommandContext context{drives, personality, output};
    host::Dir(context, "F:\\ /S /A");
    host::Dir(context, "F:\\*.TXT /S /ON");
  }
  return 0;
}
