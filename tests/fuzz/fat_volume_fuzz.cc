// A FAT volume from any bytes: the image is opened, DIR /S /A lists it in both layouts, the walk
// hands out its entries, CHKDSK reports it and every file of the root is read. Whatever the
// bytes, nothing reads outside the image, nothing loops for ever, the walk starts at the start
// and hands out no dot, and CHKDSK never counts more free units than there are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "host/commands/dos_chkdsk.h"
#include "host/fat/fat_volume.h"
#include "host/files/drive_table.h"
#include "volume_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string image = fuzz::ImageOf(data, size);
  if (image.empty()) return 0;
  std::shared_ptr<host::FatVolume> volume;
  try {
    volume = host::FatVolume::Open(image);
  } catch (const host::VolumeError&) {
    return 0;
  }
  const host::DiskFigures figures = host::FatDiskFigures(*volume);
  FUZZ_CHECK(figures.available_units <= figures.total_units, "more free units than units");
  host::DriveTable drives;
  drives.Map('C', "/nonexistent");
  drives.MapVolume('F', "image", volume);
  fuzz::ListEveryWay(drives);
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
