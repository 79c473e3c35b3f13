// One comparison of cluster sizes: what was read, the sums for every size, and for each
// format listed whether it can be made on the volume, what it leaves free, and the marks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    std::string name;  // relative to the target, UTF-8; empty for the target itself
    SizeSums sums;
  };
  std::vector<Folder> own_files;  // filled only when a ranking was asked for
};

/// What the comparison is asked for.
struct Request {
  std::string target;  // as given, UTF-8
  ReadAs read_as = ReadAs::kFolder;
  std::optional<std::uint64_t> volume_bytes;
  std::string volume_from;  // where the volume's size comes from, for the text; may be empty
  std::vector<FileSystem> formats{FileSystem::kFat16, FileSystem::kFat32};
  std::optional<std::uint64_t> actual_cluster;
  std::optional<FileSystem> actual_fs;
  int top = 0;
  std::optional<std::uint64_t> top_cluster;  // --cluster
  double margin_percent = 1;                 // --margin
};

/// One format at one cluster size.
struct Fit {
  std::uint64_t clusters = 0;
  std::uint64_t overhead_bytes = 0;
  std::int64_t free_bytes = 0;  // negative: the files do not fit
  bool edge = false;
};

struct SizeRow {
  std::uint64_t cluster = 0;
  std::uint64_t allocated = 0;
  std::uint64_t wasted = 0;
  std::uint64_t short_files = 0;
  std::uint64_t long_files = 0;
  bool nt_only = false;                           // a FAT size that only Windows NT reads
  std::map<FileSystem, std::optional<Fit>> fits;  // each format listed
  /// Tenths of a percent wasted, rounded half up; 0 when nothing is allocated.
  std::uint64_t PercentTenths() const;
};

struct Choice {
  std::uint64_t cluster = 0;
  FileSystem fs = FileSystem::kFat32;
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
  std::map<FileSystem, std::optional<std::uint64_t>> default_cluster;
  std::optional<Choice> most_free;
  std::vector<SizeRow> sizes;
  std::optional<std::uint64_t> top_cluster;
  std::vector<TopFolder> top;

  const SizeRow* Row(std::uint64_t cluster) const;
};

/// The comparison of every size the formats take, from the walk's sums.
Comparison Compare(const Request& request, const Walked& walked);

}  // namespace compare
