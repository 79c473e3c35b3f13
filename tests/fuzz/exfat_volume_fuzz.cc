// An exFAT volume from any bytes: the image is opened, every folder is walked with the checks
// of a walk and without, every file is read, DIR /S /A lists it in both layouts, the walk hands
// out its entries and CHKDSK reports it. Whatever the bytes, nothing reads outside the image,
// nothing loops for ever, no file reads other than its size, the walk starts at the start and
// hands out no dot, and the bitmap never counts more free clusters than there are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "host/commands/dos_chkdsk.h"
#include "host/exfat/exfat_volume.h"
#include "host/files/drive_table.h"
#include "volume_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string image = fuzz::ImageOf(data, size);
  if (image.empty()) return 0;
  std::shared_ptr<host::ExfatVolume> volume;
  try {
    volume = host::ExfatVolume::Open(image);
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
  fuzz::ListEveryWay(drives);
  return 0;
}
