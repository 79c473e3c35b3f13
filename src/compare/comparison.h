// One comparison of cluster sizes: what was read, the sums for every size, and for each
// format listed whether it can be made on the volume, whether it holds the files (and every
// reason it does not), what it leaves free, the marks and the suggestion.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compare/folder_space.h"
#include "compare/name_checks.h"
#include "compare/size_sums.h"
#include "compare/volume_layout.h"

namespace compare {

/// How the target was read.
enum class ReadAs { kFolder, kFile, kVolume, kDos };
std::string_view KeyOf(ReadAs read_as);

/// The files a walk found, and the folders whose own files it summed apart (for the ranking).
struct Walked {
  SizeSums sums;
  std::uint64_t folders = 0;  // below the target
  std::uint64_t folders_left_out = 0;
  struct Folder {
    std::string name;  // relative to the target, as the file system holds it; empty for the
                       // target itself
    SizeSums sums;
  };
  std::vector<Folder> own_files;  // filled only when a ranking was asked for
  NameFindings names;
  /// The clusters and entries the folders take on each format, counted from their entries;
  /// nothing where no walk counted them.
  std::optional<FolderSpace> folder_space;
};

/// What the comparison is asked for.
struct Request {
  std::string target;  // as given
  ReadAs read_as = ReadAs::kFolder;
  std::optional<std::uint64_t> volume_bytes;
  std::string volume_from;  // where the volume's size comes from, for the text; may be empty
  /// The image or device the volume planned for is (the target, or --volume PATH), for the
  /// command that formats it; empty where none is.
  std::string device;
  std::vector<FileSystem> formats{FileSystem::kFat16, FileSystem::kFat32};
  std::optional<std::uint64_t> actual_cluster;
  std::optional<FileSystem> actual_fs;
  /// A size that leaves more than this share of the volume more free than the usual choice
  /// is worth leaving the default for (--margin).
  double margin_percent = 1;
  int top = 0;
  std::optional<std::uint64_t> top_cluster;  // --cluster
};

/// Why a format does not hold the files at a size, in the order the text gives them.
enum class Lack {
  kRoom,           // the files and folders need more clusters than there are
  kFileSize,       // FAT: a file of 4 GiB or more
  kFolderEntries,  // FAT: a folder of more than 65,536 entries
  kRootEntries,    // FAT12, FAT16: more entries in the root than its fixed area holds
  kBadNames,       // names the format cannot hold
  kSameNames,      // names a folder would take for one
};
/// "room", "file_size", "folder_entries", "root_entries", "bad_names", "same_names".
std::string_view KeyOf(Lack lack);

struct WhyNot {
  Lack lack = Lack::kRoom;
  /// kRoom: the bytes short; kRootEntries: the entries the root needs; else how many.
  std::uint64_t count = 0;
  std::uint64_t limit = 0;              // kRootEntries: the entries the root holds
  std::vector<std::string> examples{};  // the first few paths
  std::vector<std::pair<std::string, std::string>> pairs{};  // kSameNames
};

/// One format at one cluster size, where it can be made.
struct Fit {
  std::uint64_t clusters = 0;
  std::uint64_t overhead_bytes = 0;  // the format's own structures, its own clusters included
  std::uint64_t folder_bytes = 0;    // the clusters the folders take, a chained root's too
  bool edge = false;
  bool fits = false;
  std::uint64_t free_bytes = 0;   // where it fits
  std::uint64_t short_bytes = 0;  // where room is what lacks
  std::vector<WhyNot> why_not{};  // every reason, in the order of Lack
};

struct SizeRow {
  std::uint64_t cluster = 0;
  std::uint64_t allocated = 0;
  std::uint64_t wasted = 0;
  std::uint64_t short_files = 0;
  std::uint64_t long_files = 0;
  bool nt_only = false;                           // FAT16 listed: a size only Windows NT reads
  std::map<FileSystem, std::optional<Fit>> fits;  // each format listed
  /// Tenths of a percent wasted, rounded half up; 0 when nothing is allocated.
  std::uint64_t PercentTenths() const;
};

struct Choice {
  std::uint64_t cluster = 0;
  FileSystem fs = FileSystem::kFat32;
  bool operator==(const Choice&) const = default;
};

struct TopFolder {
  std::string folder;
  std::uint64_t files = 0;
  std::uint64_t wasted = 0;
};

struct Comparison {
  Request request;
  std::uint64_t files = 0;
  std::uint64_t file_bytes = 0;
  std::uint64_t folders = 0;
  std::uint64_t folders_left_out = 0;
  std::map<FileSystem, std::optional<std::uint64_t>> default_cluster;  // the format tool's
  /// FAT16 listed: the help table's size, where it differs from mkfs.fat's.
  std::optional<std::uint64_t> dos_default_cluster;
  /// What keeps each format listed from holding the files at any size and on any volume.
  std::map<FileSystem, std::vector<WhyNot>> cannot_hold;
  std::optional<Choice> most_free;  // of the sizes that could be suggested
  std::optional<Choice> usual;      // the default that holds the files and leaves most free
  std::optional<Choice> suggested;
  std::string format_command;  // the command that makes the suggested format
  std::vector<SizeRow> sizes;
  std::optional<std::uint64_t> top_cluster;
  std::vector<TopFolder> top;

  const SizeRow* Row(std::uint64_t cluster) const;
  /// The fit of a choice; null where that format cannot be made at that size.
  const Fit* FitOf(const Choice& choice) const;
  /// The share of the volume a number of bytes is, in tenths of a percent, rounded half up.
  std::uint64_t VolumeTenths(std::uint64_t bytes) const;
};

/// The comparison of every size the formats take, from the walk's sums.
Comparison Compare(const Request& request, const Walked& walked);

/// Whether a choice may be suggested: FAT sizes above 32 KiB are read by Windows NT alone.
bool Suggestible(const Choice& choice);

}  // namespace compare
