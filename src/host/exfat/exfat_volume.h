// An exFAT volume read from a disk image or a block device, read-only: its boot region, the
// FAT in windows, the allocation bitmap, the up-case table, and directories read set by set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/exfat/allocation_bitmap.h"
#include "host/exfat/boot_region.h"
#include "host/exfat/cluster_runs.h"
#include "host/exfat/entry_sets.h"
#include "host/exfat/upcase_table.h"
#include "host/volume/chain_walk.h"
#include "host/volume/fat_table.h"
#include "host/volume/volume_file.h"

namespace host {

/// One walk over a volume's folders (a listing, CHKDSK): the clusters its streams hold, so
/// that a stream crossing another is found, each stream checked against the bitmap too.
class ExfatWalk {
 public:
  explicit ExfatWalk(std::uint32_t clusters) : claims_(clusters) {}

 private:
  friend class ExfatVolume;
  ClusterClaims claims_;
  bool started_ = false;  // the bitmap's, the up-case table's and the root's clusters claimed
};

/// What reading a directory found.
struct ExfatRead {
  bool readable = false;      // its own clusters could be read
  std::uint64_t damaged = 0;  // sets left out: damaged, or their streams are
};

class ExfatVolume {
 public:
  /// Opens the volume in a regular file or block device: a bare volume, or the partition of
  /// an MBR partition table, `partition` 1-4 choosing the slot, 0 the first exFAT one (type
  /// 07). Throws VolumeError.
  static std::shared_ptr<ExfatVolume> Open(const std::string& path, int partition = 0);
  ExfatVolume(const ExfatVolume&) = delete;
  ExfatVolume& operator=(const ExfatVolume&) = delete;

  std::uint32_t cluster_bytes() const {
    return static_cast<std::uint32_t>(layout_.cluster_bytes());
  }
  std::uint32_t sector_bytes() const { return static_cast<std::uint32_t>(layout_.sector_bytes()); }
  std::uint32_t total_clusters() const { return layout_.clusters; }
  std::uint64_t volume_bytes() const { return layout_.volume_bytes(); }
  /// Where the volume starts in the file or device: its partition's first byte, else 0.
  std::uint64_t volume_offset() const { return layout_.offset; }
  std::uint32_t serial() const { return layout_.serial; }
  /// The root's volume label (UTF-8); empty for none.
  const std::string& label() const { return label_; }
  /// The main boot region was damaged and the backup is read.
  bool from_backup() const { return from_backup_; }
  /// The clusters the allocation bitmap marks free (counted once).
  std::uint32_t free_clusters() const;
  /// The clusters the FAT marks bad (counted once, in one pass over it).
  std::uint32_t bad_clusters() const;
  /// The clusters of the root directory, the bitmap and the up-case table.
  std::uint64_t system_clusters() const {
    return ClusterCount(root_runs_) + ClusterCount(bitmap_runs_) + ClusterCount(upcase_runs_);
  }

  /// The entry that stands for the root directory.
  ExfatEntry Root() const { return root_; }
  /// The files and folders of a directory in on-disk order, the sets that are damaged (or
  /// whose clusters lie outside the heap, loop, are too few for the data) left out and
  /// counted. With a walk, streams that cross one met before in the walk, or that the bitmap
  /// marks free, are left out and counted too. Reads the directory in pieces.
  ExfatRead ReadDirectory(const ExfatEntry& directory, std::vector<ExfatEntry>& entries,
                          ExfatWalk* walk = nullptr) const;
  /// The same without holding the entries: `visit(entry, claimed)` for each set that passes
  /// its own checks, in on-disk order, `claimed` false where the walk leaves it out (it is
  /// counted then, and is no entry of the directory). A folder of any size is read so in the
  /// memory of one piece. `visit` returns false to stop; it must not call the volume.
  ExfatRead VisitDirectory(const ExfatEntry& directory, ExfatWalk* walk,
                           const std::function<bool(const ExfatEntry&, bool claimed)>& visit) const;
  /// A file's bytes, as many as its size says (the part past the valid length as zeros).
  bool ReadFile(const ExfatEntry& file, std::string& bytes) const;
  /// The clusters a file's or folder's stream holds; false when they cannot be followed.
  bool StreamClusters(const ExfatEntry& entry, std::uint64_t& clusters) const;

 private:
  ExfatVolume() = default;
  bool Load(std::uint64_t offset, std::string& why, bool& cut_short);
  bool LoadRoot(std::string& why);
  /// The clusters of a stream (`count` of them needed, 0: to its chain's end); false when
  /// its chain breaks, loops or leaves the heap, or holds fewer.
  bool Runs(std::uint32_t first, bool contiguous, std::uint64_t needed, std::uint64_t most,
            ClusterRuns& runs) const;
  /// The stream of an entry checked: its clusters inside the heap, followed, enough for its
  /// data; its runs left in runs_.
  bool CheckStream(const ExfatEntry& entry) const;
  /// Claims the runs in the walk; false where one crosses a stream claimed before or the
  /// bitmap marks it free.
  bool Claim(const ClusterRuns& runs, ExfatWalk& walk) const;
  void StartWalk(ExfatWalk& walk) const;
  ExfatRead VisitLocked(const ExfatEntry& directory, ExfatWalk* walk,
                        const std::function<bool(const ExfatEntry&, bool claimed)>& visit) const;

  VolumeFile file_;
  ExfatLayout layout_;
  bool from_backup_ = false;
  std::string label_;
  ExfatEntry root_;
  ClusterRuns root_runs_;
  ClusterRuns bitmap_runs_;
  ClusterRuns upcase_runs_;
  UpcaseTable upcase_;
  // The FAT's windows, the bitmap's and the counts change as the volume is read: one reader at
  // a time.
  mutable std::mutex mutex_;
  mutable FatTable fat_;
  mutable AllocationBitmap bitmap_;
  mutable bool counted_ = false;
  mutable std::uint32_t free_ = 0;
  mutable bool bad_counted_ = false;
  mutable std::uint32_t bad_ = 0;
  mutable ClusterRuns runs_;  // the stream being checked
};

}  // namespace host
