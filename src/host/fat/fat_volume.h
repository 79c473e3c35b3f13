// A FAT12, FAT16 or FAT32 volume read from a disk image or a block device, read-only: the boot
// sector, the first FAT (read in windows as chains need it), cluster chains and directory
// entries.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/names/short_names.h"
#include "host/volume/fat_table.h"
#include "host/volume/volume_file.h"

namespace host {

class FollowedChains;

/// The attribute byte of a directory entry.
enum FatAttribute : unsigned char {
  kFatReadOnly = 0x01,
  kFatHidden = 0x02,
  kFatSystem = 0x04,
  kFatVolumeLabel = 0x08,
  kFatDirectory = 0x10,
  kFatArchive = 0x20,
  kFatLongName = 0x0F,
};

/// Byte 12 of a directory entry, as Windows NT and Linux write it for a short name of one case.
enum FatCaseFlag : unsigned char {
  kFatLowerBase = 0x08,
  kFatLowerExtension = 0x10,
};

/// One directory entry as it is stored, with the long name of the long-name entries before it.
struct FatEntry {
  ShortName short_name;   // as DOS shows it: upper case, "." and ".." as they are
  std::string long_name;  // UTF-8; empty when the entry has no (valid) long name
  unsigned char attributes = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0;  // DOS date and time, local time as stored
  std::uint16_t time = 0;
  std::uint32_t cluster = 0;     // first cluster; 0 for an empty file and for the root
  unsigned char case_flags = 0;  // byte 12: FatCaseFlag

  bool IsDirectory() const { return (attributes & kFatDirectory) != 0; }
  /// The long name, or the short one when there is none.
  std::string_view Name() const { return long_name.empty() ? short_name.view() : long_name; }
};

class FatVolume {
 public:
  /// Opens the volume in a regular file or block device: a bare volume, or the partition of an
  /// MBR partition table, `partition` 1-4 choosing the slot, 0 the first FAT partition. Throws
  /// VolumeError.
  static std::shared_ptr<FatVolume> Open(const std::string& path, int partition = 0);
  ~FatVolume();
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  FileSystem type() const { return type_; }
  std::uint32_t cluster_bytes() const { return cluster_bytes_; }
  std::uint32_t total_clusters() const { return cluster_count_; }
  /// The volume's size as its boot sector gives it, in bytes.
  std::uint64_t volume_bytes() const { return volume_bytes_; }
  /// Where the volume starts in the file or device: its partition's first byte, else 0.
  std::uint64_t volume_offset() const { return volume_offset_; }
  /// The free clusters DIR reports: FAT32's FSInfo count where it is plausible, as DOS takes
  /// it, else those the FAT holds.
  std::uint32_t free_clusters() const;
  /// The free and bad clusters the FAT holds, counted in one pass over it (once).
  FatCounts CountClusters() const;
  std::uint32_t serial() const { return serial_; }
  /// The label of the root's volume label entry, else the boot sector's; empty for none.
  const std::string& label() const { return label_; }
  /// The root's volume label entry (its date and time), when there is one.
  const FatEntry* label_entry() const { return has_label_entry_ ? &label_entry_ : nullptr; }

  /// The first cluster of FAT32's root directory; 0 for the fixed root of FAT12 and FAT16.
  std::uint32_t root_cluster() const { return root_cluster_; }
  /// The entry that stands for the root directory (its cluster is 0 for every type).
  FatEntry Root() const;
  /// The entries of a directory in on-disk order ("." and ".." as stored), without long-name
  /// entries, deleted entries and the volume label. Each cluster is read once. False when the
  /// directory's chain loops, leaves the volume or cannot be read.
  bool ReadDirectory(const FatEntry& directory, std::vector<FatEntry>& entries) const;
  /// A file's bytes, as many as its size says. False for a broken chain or a short one.
  bool ReadFile(const FatEntry& file, std::string& bytes) const;
  /// The number of clusters of a chain; false when it loops, leaves the volume or meets a free
  /// or bad cluster.
  bool ChainLength(std::uint32_t first, std::uint32_t& length) const;
  /// The FAT entries followed along chains since the volume was opened: the cost of the walks.
  std::uint64_t chain_steps() const;
  /// The bytes of the FAT held in memory, and those read from it so far.
  std::size_t fat_cache_bytes() const;
  std::uint64_t fat_bytes_read() const;

 private:
  FatVolume() = default;
  // A boot sector's fields as stored, before they are checked.
  struct Extended {
    bool present = false;
    std::uint32_t serial = 0;
    std::string label;
  };
  struct BootFields {
    bool jump = false;
    std::uint32_t sector_bytes = 0;
    std::uint32_t per_cluster = 0;
    std::uint32_t reserved = 0;
    std::uint32_t fats = 0;
    std::uint32_t root_entries = 0;
    unsigned char media = 0;
    std::uint32_t fat16_size = 0;
    std::uint32_t total = 0;        // sectors
    std::uint32_t fat_sectors = 0;  // of one FAT
    std::uint32_t root_cluster = 0;
    std::uint32_t fsinfo_sector = 0;
    Extended small;  // FAT12 and FAT16
    Extended large;  // FAT32
  };
  /// Decodes the boot sector, checks its geometry and loads the FAT; false with the cause
  /// (`cut_short` when the boot sector describes more than the file holds).
  bool LoadBootSector(std::uint64_t offset, std::string& why, bool& cut_short);
  static BootFields DecodeBootSector(const unsigned char* boot);
  /// Checks that the fields describe a volume that fits the file, and takes its layout.
  bool TakeGeometry(const BootFields& boot, std::uint64_t offset, std::string& why,
                    bool& cut_short);
  /// Opens the first FAT and takes FAT32's FSInfo count of free clusters.
  bool OpenFat(std::uint64_t fat_offset, std::uint32_t fsinfo_sector, std::string& why);
  FatCounts CountLocked() const;
  std::uint32_t Next(std::uint32_t cluster) const;
  /// Follows a chain to its end mark, keeping its first `keep` clusters and counting them all
  /// in `length`; false when it loops, leaves the volume or meets a free or bad cluster.
  bool Chain(std::uint32_t first, std::size_t keep, std::vector<std::uint32_t>& clusters,
             std::uint64_t& length) const;
  bool ReadDirectoryClusters(std::uint32_t first, std::string& bytes) const;
  std::uint32_t EndMark() const;
  bool ReadAt(std::uint64_t offset, void* into, std::size_t size) const;
  bool ReadClusters(const std::vector<std::uint32_t>& clusters, std::string& bytes) const;
  void ReadLabel();

  VolumeFile file_;
  FileSystem type_ = FileSystem::kFat12;
  std::uint64_t volume_offset_ = 0;
  std::uint32_t sector_bytes_ = 0;
  std::uint64_t volume_bytes_ = 0;
  std::uint32_t cluster_bytes_ = 0;
  std::uint32_t cluster_count_ = 0;
  std::uint32_t fsinfo_free_ = 0xFFFFFFFF;  // none known
  std::uint64_t root_offset_ = 0;           // FAT12 and FAT16: the fixed root directory
  std::uint32_t root_entries_ = 0;
  std::uint32_t root_cluster_ = 0;  // FAT32
  std::uint64_t data_offset_ = 0;
  std::uint32_t serial_ = 0;
  std::string label_;
  FatEntry label_entry_;
  bool has_label_entry_ = false;
  // The FAT's windows, the counts and the step count change as the volume is read: one reader at
  // a time.
  mutable std::mutex mutex_;
  mutable FatTable fat_;
  mutable bool counted_ = false;
  mutable FatCounts counts_;
  mutable std::uint64_t chain_steps_ = 0;
  mutable std::unique_ptr<FollowedChains> followed_;  // what ChainLength learnt
};

/// The checksum of an 11-byte short name that its long-name entries carry.
unsigned char ShortNameChecksum(const unsigned char* name);

/// Decodes one stored 32-byte entry's short name as DOS shows it ("README.TXT", "."), upper
/// case, a leading 0x05 read as 0xE5.
ShortName DecodeShortName(const unsigned char* entry);

}  // namespace host
