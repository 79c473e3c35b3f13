// A FAT12, FAT16 or FAT32 volume read from a disk image or a block device, read-only: the boot
// sector, the first FAT (kept in memory), cluster chains and directory entries.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/names/short_names.h"
#include "host/posix/unique_fd.h"

namespace host {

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

enum class FatType { kFat12, kFat16, kFat32 };

/// One directory entry as it is stored, with the long name of the long-name entries before it.
struct FatEntry {
  ShortName short_name;   // as DOS shows it: upper case, "." and ".." as they are
  std::string long_name;  // UTF-8; empty when the entry has no (valid) long name
  unsigned char attributes = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0;  // DOS date and time, local time as stored
  std::uint16_t time = 0;
  std::uint32_t cluster = 0;  // first cluster; 0 for an empty file and for the root

  bool IsDirectory() const { return (attributes & kFatDirectory) != 0; }
  /// The long name, or the short one when there is none.
  std::string_view Name() const { return long_name.empty() ? short_name.view() : long_name; }
};

/// The refusal of a file that holds no readable FAT volume; what() names the cause.
struct FatVolumeError : std::exception {
  explicit FatVolumeError(std::string text) : reason(std::move(text)) {}
  const char* what() const noexcept override { return reason.c_str(); }
  std::string reason;
};

class FatVolume {
 public:
  /// Opens the volume in a regular file or block device: a bare volume, or the partition of an
  /// MBR partition table, `partition` 1-4 choosing the slot, 0 the first FAT partition. Throws
  /// FatVolumeError.
  static std::shared_ptr<FatVolume> Open(const std::string& path, int partition = 0);
  FatVolume(const FatVolume&) = delete;
  FatVolume& operator=(const FatVolume&) = delete;

  FatType type() const { return type_; }
  std::uint32_t cluster_bytes() const { return cluster_bytes_; }
  std::uint32_t total_clusters() const { return cluster_count_; }
  /// The volume's size as its boot sector gives it, in bytes.
  std::uint64_t volume_bytes() const { return volume_bytes_; }
  std::uint32_t free_clusters() const { return free_clusters_; }
  std::uint32_t serial() const { return serial_; }
  std::uint32_t bad_clusters() const { return bad_clusters_; }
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

 private:
  FatVolume() = default;
  void Load(int partition);
  bool LoadBootSector(std::uint64_t offset, std::string& why);
  std::uint32_t Next(std::uint32_t cluster) const;
  bool Chain(std::uint32_t first, std::vector<std::uint32_t>& clusters) const;
  bool ReadAt(std::uint64_t offset, void* into, std::size_t size) const;
  bool ReadClusters(const std::vector<std::uint32_t>& clusters, std::string& bytes) const;
  void ReadLabel();

  UniqueFd fd_;
  std::uint64_t file_size_ = 0;
  FatType type_ = FatType::kFat12;
  std::uint64_t volume_offset_ = 0;
  std::uint32_t sector_bytes_ = 0;
  std::uint32_t cluster_bytes_ = 0;
  std::uint32_t cluster_count_ = 0;
  std::uint64_t volume_bytes_ = 0;
  std::uint32_t free_clusters_ = 0;
  std::uint32_t bad_clusters_ = 0;
  std::uint64_t root_offset_ = 0;  // FAT12 and FAT16: the fixed root directory
  std::uint32_t root_entries_ = 0;
  std::uint32_t root_cluster_ = 0;  // FAT32
  std::uint64_t data_offset_ = 0;
  std::uint32_t serial_ = 0;
  std::string label_;
  FatEntry label_entry_;
  bool has_label_entry_ = false;
  std::vector<unsigned char> fat_;
};

/// The checksum of an 11-byte short name that its long-name entries carry.
unsigned char ShortNameChecksum(const unsigned char* name);

/// Decodes one stored 32-byte entry's short name as DOS shows it ("README.TXT", "."), upper
/// case, a leading 0x05 read as 0xE5.
ShortName DecodeShortName(const unsigned char* entry);

}  // namespace host
