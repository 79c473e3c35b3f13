// The boot region: sector 0 the boot sector, 1-8 extended boot sectors, 9-10 parameters,
// 11 the checksum repeated; the backup region the same twelve sectors from sector 12.
#include "host/exfat/boot_region.h"

#include <cstring>
#include <vector>

namespace host {
namespace {

// Finds a volume's layout and accepts it only when its fields agree with each other, it fits the
// file and its region's checksum holds. ReadBootRegion first takes the layout from the main boot
// sector, because the sector size in it decides how much ReadRegion must read. If either step
// fails, it tries the backup at each possible sector size. The caller may use the layout only
// after a true result, as ReadRegion fills it before it compares checksums.
constexpr unsigned kRegionSectors = 12;
constexpr unsigned kLargestClusterShift = 25;  // 32 MiB

// The fields of a boot sector, checked against each other and the file; false with the cause.
bool TakeLayout(const unsigned char* boot, std::uint64_t offset, std::uint64_t file_size,
                ExfatLayout& layout, std::string& why, bool& cut_short) {
  if (!IsExfatBootSector(boot) || boot[510] != 0x55 || boot[511] != 0xAA) {
    why = "no exFAT boot sector";
    return false;
  }
  // These bytes hold the parameter block on FAT volumes; exFAT keeps them zero, so that the two
  // are not confused.
  for (int i = 11; i < 64; ++i) {
    if (boot[i] != 0) {
      why = "no exFAT boot sector";
      return false;
    }
  }
  // Filled apart from the caller's layout, which is assigned only once all the checks have passed.
  ExfatLayout read;
  read.offset = offset;
  read.volume_sectors = Le64(boot + 72);
  read.fat_offset = Le32(boot + 80);
  read.fat_length = Le32(boot + 84);
  read.heap_offset = Le32(boot + 88);
  read.clusters = Le32(boot + 92);
  read.root_cluster = Le32(boot + 96);
  read.serial = Le32(boot + 100);
  read.second_active = (Le16(boot + 106) & 1u) != 0;
  read.sector_shift = boot[108];
  read.cluster_shift = boot[109];
  read.fats = boot[110];
  // Sectors run from 512 to 4096 bytes. The sector shift is tested first so that the subtraction
  // after it cannot wrap; at shift 9 the cluster shift may reach 16.
  if (read.sector_shift < 9 || read.sector_shift > 12 ||
      read.cluster_shift > kLargestClusterShift - read.sector_shift) {
    why = "no exFAT boot sector: its sector or cluster size is outside the format";
    return false;
  }
  // Four bytes per cluster plus two leading entries, rounded up to sectors: 1000 clusters need
  // 4008 bytes, which is 8 sectors of 512.
  const std::uint64_t fat_needed =
      ((std::uint64_t{read.clusters} + 2) * 4 + read.sector_bytes() - 1) >> read.sector_shift;
  const std::uint64_t fats_end = read.fat_offset + std::uint64_t{read.fats} * read.fat_length;
  const std::uint64_t heap_sectors = std::uint64_t{read.clusters} << read.cluster_shift;
  // The FAT may start at sector 24 at the earliest, behind the two regions of twelve sectors. The
  // sums are 64-bit, so large 32-bit fields cannot wrap past these comparisons.
  if ((read.fats != 1 && read.fats != 2) || read.fat_offset < 24 || read.clusters == 0 ||
      read.clusters > 0xFFFFFFF5u || read.fat_length < fat_needed || read.heap_offset < fats_end ||
      read.heap_offset + heap_sectors > read.volume_sectors ||
      (read.fats == 1 && read.second_active)) {
    why = "no exFAT boot sector: its layout does not fit together";
    return false;
  }
  if (read.root_cluster < 2 || read.root_cluster > read.clusters + std::uint64_t{1}) {
    why = "the root directory lies outside the volume";
    return false;
  }
  // Shifts the file's size down rather than the sector count up, which could overflow with a huge
  // count.
  if (read.volume_sectors > (file_size - offset) >> read.sector_shift) {
    why = "truncated: the volume is larger than the file";
    cut_short = true;
    return false;
  }
  layout = read;
  return true;
}

// One region at `start`: its checksum sector must repeat the checksum of the eleven before it.
bool ReadRegion(const VolumeFile& file, std::uint64_t offset, std::uint64_t start,
                unsigned sector_shift, ExfatLayout& layout, std::string& why) {
  const std::uint64_t sector_bytes = std::uint64_t{1} << sector_shift;
  std::vector<unsigned char> region(kRegionSectors * sector_bytes);
  if (!file.ReadAt(start, region.data(), region.size())) {
    why = "truncated: no exFAT boot region";
    return false;
  }
  bool cut_short = false;
  // The flag stays local, so a backup that describes too large a volume does not set the caller's.
  if (!TakeLayout(region.data(), offset, file.size(), layout, why, cut_short)) return false;
  if (layout.sector_shift != sector_shift) {
    why = "no exFAT boot sector: its sector size is not the region's";
    return false;
  }
  const std::uint32_t checksum = BootChecksum(region.data(), sector_bytes);
  const unsigned char* sums = region.data() + 11 * sector_bytes;
  // The checksum fills the whole twelfth sector, so each 4-byte word of it must match.
  for (std::uint64_t at = 0; at < sector_bytes; at += 4) {
    if (Le32(sums + at) != checksum) {
      why = "the boot region's checksum does not match";
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsExfatBootSector(const unsigned char* sector) {
  return sector[0] == 0xEB && sector[1] == 0x76 && sector[2] == 0x90 &&
         std::memcmp(sector + 3, "EXFAT   ", 8) == 0;
}

bool IsExfatPartitionType(unsigned char type) {
  // The mask drops bit 4, the hidden mark: 0x17 & 0xEF is 0x07.
  return (type & 0xEF) == 0x07;
}

std::uint32_t BootChecksum(const unsigned char* region, std::uint64_t sector_bytes) {
  std::uint32_t sum = 0;
  for (std::uint64_t i = 0; i < 11 * sector_bytes; ++i) {
    if (i == 106 || i == 107 || i == 112) continue;
    // Rotates the sum right by one bit, then adds the byte: a sum of 1 becomes 0x80000000 before
    // the addition. Unsigned wrapping is part of the result.
    sum = ((sum & 1u) != 0 ? 0x80000000u : 0u) + (sum >> 1) + region[i];
  }
  return sum;
}

bool ReadBootRegion(const VolumeFile& file, std::uint64_t offset, ExfatLayout& layout,
                    bool& from_backup, std::string& why, bool& cut_short) {
  from_backup = false;
  cut_short = false;
  unsigned char boot[512];
  if (!file.ReadAt(offset, boot, sizeof boot)) {
    why = "truncated: no boot sector";
    return false;
  }
  ExfatLayout main;
  if (TakeLayout(boot, offset, file.size(), main, why, cut_short) &&
      ReadRegion(file, offset, offset, main.sector_shift, layout, why))
    return true;
  // The main region is damaged: the backup, whose sectors are of the size it gives itself,
  // twelve of them on.
  for (unsigned shift = 9; shift <= 12; ++shift) {
    // The sector size is unknown here, so each one gives its own place: 6144 bytes on for 512-byte
    // sectors, 49152 for 4096.
    const std::uint64_t start = offset + (std::uint64_t{kRegionSectors} << shift);
    unsigned char backup[512];
    // A sector found at this distance counts only if it states the size that led to it.
    if (!file.ReadAt(start, backup, sizeof backup) || backup[108] != shift) continue;
    std::string backup_why;
    // Passes the volume's own offset, not the backup's, since cluster positions are counted from
    // there. The backup's cause is dropped, leaving the main region's in `why`.
    if (ReadRegion(file, offset, start, shift, layout, backup_why)) {
      from_backup = true;
      return true;
    }
  }
  return false;
}

}  // namespace host
