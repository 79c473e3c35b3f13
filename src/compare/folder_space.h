// The space the folders of a walked tree take on each format, counted from their entries as
// mtools and Windows write them, one folder at a time; and what a format then leaves free.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compare/size_sums.h"
#include "compare/volume_layout.h"
#include "host/walk_entries.h"

namespace compare {

/// The 32-byte directory entries one name takes. FAT: one where the name is a valid 8.3 name
/// whose base and extension are each of one case ("README.TXT", "readme.txt", "README.txt"),
/// else one more for each 13 UTF-16 units of the long name or part of 13. exFAT: two, and one
/// for each 15 units or part of 15.
std::uint64_t DirectoryEntries(FileSystem fs, std::string_view name);

/// Takes a walk's entries and keeps, for each cluster size, the clusters all its folders take.
/// The target's own entries go into the volume's root; "." and ".." are added to every folder
/// below it. Memory stays flat: one folder's count is held at a time.
class FolderSpace : public host::WalkReceiver {
 public:
  /// `label`: the FAT volume label the root holds, if any (empty or "NO NAME": none; exFAT's
  /// root holds its label entry in any case).
  FolderSpace(std::vector<FileSystem> formats, std::string label);

  void Folder(std::string_view path) override;
  void Entry(const host::WalkEntry& entry) override;
  /// A folder that could not be read is counted as an empty one; one named already (after
  /// the entries it gave, or as the walk comes back to it) keeps what it was counted.
  void Unreadable(std::string_view path, int error) override;
  /// After the walk: counts the last folder.
  void Finish();

  /// The clusters all folders take at that cluster size (a root that is a chain included); 0
  /// for a format not listed or a size not compared.
  std::uint64_t FolderClusters(FileSystem fs, std::uint64_t cluster_bytes) const;
  /// The entries the root needs (the label's included), against Layout::root_entries.
  std::uint64_t RootEntries(FileSystem fs) const;
  /// Folders that need more entries than the format holds in one: 65,536 on FAT ("." and ".."
  /// and long-name entries counted), 256 MiB of entries on exFAT. How many, and the first
  /// kPathsKept paths (relative to the target, "" for the target itself).
  std::uint64_t Oversized(FileSystem fs) const;
  const std::vector<std::string>& OversizedPaths(FileSystem fs) const;

  static constexpr std::size_t kPathsKept = 5;

 private:
  // What the folders take on FAT (all three types alike) or on exFAT.
  struct Kind {
    bool listed = false;
    std::uint64_t open_entries = 0;  // the open folder's, "." and ".." or the root's own not yet
    std::array<std::uint64_t, kClusterSizes> clusters{};  // below the root, per cluster size
    std::uint64_t root_entries = 0;
    std::uint64_t oversized = 0;
    std::vector<std::string> oversized_paths;
  };
  void Close();
  Kind& KindOf(FileSystem fs) { return host::IsFat(fs) ? fat_ : exfat_; }
  const Kind& KindOf(FileSystem fs) const { return host::IsFat(fs) ? fat_ : exfat_; }

  Kind fat_;
  Kind exfat_;
  bool fat_label_ = false;
  bool named_ = false;  // a folder has been named (the root is open until then)
  bool open_ = true;
  bool open_is_root_ = true;
  std::string open_path_;
};

/// Room on a volume once everything is stored: one of the two is 0.
struct Room {
  std::uint64_t free_bytes = 0;
  std::uint64_t short_bytes = 0;  // what does not fit
};

/// What a format leaves free: the data area less its own clusters, the folders' and the files'
/// (`file_bytes`, the files' allocated bytes at that cluster size).
Room RoomLeft(const Layout& layout, std::uint64_t cluster_bytes, std::uint64_t folder_clusters,
              std::uint64_t file_bytes);

}  // namespace compare
