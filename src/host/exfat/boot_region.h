// An exFAT volume's boot region: the boot sector's layout of the volume, checked against the
// region's checksum sector; the backup region where the main one is damaged.
#pragma once

#include <cstdint>
#include <string>

#include "host/volume/volume_file.h"

namespace host {

/// Where an exFAT volume keeps its structures, as its boot sector gives them.
struct ExfatLayout {
  std::uint64_t offset = 0;  // the volume's first byte in the file
  unsigned sector_shift = 9;
  unsigned cluster_shift = 0;  // sectors per cluster, as a power of two
  std::uint64_t volume_sectors = 0;
  std::uint32_t fat_offset = 0;  // sectors
  std::uint32_t fat_length = 0;
  std::uint32_t heap_offset = 0;
  std::uint32_t clusters = 0;
  std::uint32_t root_cluster = 0;
  std::uint32_t serial = 0;
  unsigned fats = 1;
  bool second_active = false;  // the second FAT and bitmap are the ones in use

  std::uint64_t sector_bytes() const { return std::uint64_t{1} << sector_shift; }
  std::uint64_t cluster_bytes() const { return std::uint64_t{1} << (sector_shift + cluster_shift); }
  std::uint64_t volume_bytes() const { return volume_sectors << sector_shift; }
  /// The byte in the file where a cluster (2 ... clusters + 1) begins.
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return offset + (std::uint64_t{heap_offset} << sector_shift) +
           (std::uint64_t{cluster - 2} << (sector_shift + cluster_shift));
  }
  /// The byte where the FAT in use begins.
  std::uint64_t FatOffset() const {
    return offset +
           ((std::uint64_t{fat_offset} + (second_active ? fat_length : 0)) << sector_shift);
  }
};

/// Whether a sector names itself exFAT ("EXFAT   " after the jump).
bool IsExfatBootSector(const unsigned char* sector);

/// Whether an MBR slot's type is exFAT's (07), or the same hidden (17).
bool IsExfatPartitionType(unsigned char type);

/// The checksum of a boot region's first eleven sectors, its flags and its use figure left
/// out (they change as the volume is used).
std::uint32_t BootChecksum(const unsigned char* region, std::uint64_t sector_bytes);

/// Reads the boot region of the volume at `offset` of the file: the main region when it is
/// whole, else the backup when that is (`from_backup` then set). False, with the cause, when
/// neither is a whole exFAT boot region that fits the file (`cut_short` when the main one
/// describes a volume larger than the file).
bool ReadBootRegion(const VolumeFile& file, std::uint64_t offset, ExfatLayout& layout,
                    bool& from_backup, std::string& why, bool& cut_short);

}  // namespace host
