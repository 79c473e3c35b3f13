// exFAT images for the tests: made with mkfs.exfat and filled through exfat-fuse on a loop
// device, or crafted byte by byte for the damaged cases.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/temp_tree.h"

namespace test_support {

/// True when mkfs.exfat is installed.
bool ExfatToolsAvailable();

/// A figure dump.exfat shows for the image under its name ("Cluster size", "Total Clusters",
/// "Free Clusters"); nothing when it shows none (dump.exfat missing, or no exFAT volume there).
std::optional<std::uint64_t> ExfatDumpFigure(const std::string& image, const std::string& name);
/// The free clusters dump.exfat shows for the image.
std::optional<std::uint64_t> ExfatFreeClusters(const std::string& image);

/// Makes a sparse exFAT image of `bytes` at `path` with mkfs.exfat: clusters of
/// `cluster_bytes` (0: the tool's choice), labelled `label`. Sectors of other than 512 bytes
/// need a loop device of that sector size, which the tool formats.
void MakeExfat(const std::string& path, std::uint64_t bytes, std::uint64_t cluster_bytes = 0,
               const std::string& label = "", unsigned sector_bytes = 512);

/// An exFAT image attached to a loop device and mounted through exfat-fuse, for as long as
/// the object lives, so that files are put on it through the file system's own driver.
/// exfat-fuse runs in the foreground as the object's child, so that once it is unmounted its
/// end says that everything is written; the image is unmounted and detached when the object
/// goes, also when a test fails on the way.
class ExfatMount {
 public:
  /// Why no image can be mounted here (no root, no /dev/fuse, no loop device, no exfat-fuse);
  /// empty when one can.
  static std::string Unavailable();
  /// Mounts the image, its loop device of logical sectors of `sector_bytes`.
  explicit ExfatMount(const std::string& image, unsigned sector_bytes = 512);
  ~ExfatMount();
  ExfatMount(const ExfatMount&) = delete;
  ExfatMount& operator=(const ExfatMount&) = delete;
  /// The mounted folder; empty when mounting failed.
  const std::string& path() const { return path_; }
  /// A path below the mounted folder.
  std::string Path(const std::string& relative) const { return path_ + "/" + relative; }
  /// The loop device the image is attached to.
  const std::string& device() const { return loop_; }
  /// Writes a file of these bytes (its folders made as needed).
  void Put(const std::string& relative, const std::string& bytes) const;
  /// Unmounts and detaches now, so that what was written is on the image.
  void Release();

 private:
  TempTree tree_;
  std::string loop_;
  std::string path_;
  std::unique_ptr<BackgroundChild> fuse_;
};

/// A small exFAT volume built byte by byte: 512-byte sectors, `clusters` clusters of
/// 512 << `cluster_shift` bytes; cluster 2 the bitmap, 3 the up-case table (ASCII letters
/// capitalised), 4 the root folder (label CRAFTED, serial 1234-ABCD). Each folder is one
/// cluster. Seal() writes the checksums of both boot regions. `bytes` holds the image up to
/// the last cluster written; the rest of the volume is written as a hole.
class CraftedExfat {
 public:
  static constexpr std::uint32_t kRoot = 4;
  static constexpr std::uint32_t kStamp = 0x2A43'8020;  // 2001-02-03 16:01:00

  explicit CraftedExfat(unsigned cluster_shift = 3, std::uint32_t clusters = 64);

  std::uint64_t cluster_bytes() const { return std::uint64_t{512} << cluster_shift_; }
  /// The byte in the image where a cluster begins.
  std::uint64_t ClusterOffset(std::uint32_t cluster) const;

  /// A folder of `clusters` chained clusters in `parent`; returns its first cluster.
  std::uint32_t Folder(std::uint32_t parent, const std::string& name, std::uint32_t clusters = 1);
  /// A file of `size` bytes ('a' + its cluster's number; past 1 MiB zeros, left as a hole) in
  /// `parent`: contiguous, or chained through the FAT. Returns the offset of its set's file
  /// entry in the image.
  std::size_t File(std::uint32_t parent, const std::string& name, std::uint64_t size,
                   bool contiguous = true, std::uint16_t attributes = 0x20);
  /// A set as given, its clusters left as they are; returns the offset of its file entry.
  std::size_t Set(std::uint32_t parent, const std::string& name, std::uint16_t attributes,
                  std::uint32_t first, std::uint64_t size, bool contiguous,
                  std::uint32_t stamp = kStamp, std::uint8_t ten_ms = 0,
                  std::uint8_t utc_offset = 0x80);
  /// The first cluster of the file whose set is at `set`.
  std::uint32_t FirstCluster(std::size_t set) const;
  void SetFat(std::uint32_t cluster, std::uint32_t value);
  void SetBit(std::uint32_t cluster, bool in_use);
  /// Writes the set checksum of the set at `set` again, after a change to it.
  void Reseal(std::size_t set);
  /// The checksums of both boot regions.
  void Seal();
  /// Writes the image into the tree (sealed first) as `name` and returns its path.
  std::string Write(const TempTree& tree, const std::string& name = "crafted.img");

  std::string bytes;

 private:
  std::uint32_t Allocate(std::uint64_t count);
  /// Grows `bytes` to hold `size` bytes.
  void Ensure(std::uint64_t size);
  std::size_t NextEntry(std::uint32_t folder);
  void Put16(std::size_t at, std::uint32_t value);
  void Put32(std::size_t at, std::uint32_t value);
  void Put64(std::size_t at, std::uint64_t value);

  unsigned cluster_shift_;
  std::uint32_t clusters_;
  std::uint32_t fat_sectors_;
  std::uint32_t heap_sector_;
  std::uint64_t volume_bytes_;
  std::uint32_t next_free_ = 5;
  std::map<std::uint32_t, std::size_t> used_entries_;  // per folder cluster
  std::map<std::uint32_t, std::uint32_t> folder_clusters_;
};

}  // namespace test_support
