// The comparison built from the walk's sums: rows, fits, marks and the ranking of folders.
#include "compare/comparison.h"

#include <algorithm>
#include <limits>

namespace compare {
namespace {

constexpr std::uint64_t kLargestFatChoice = 32768;  // larger clusters are read by NT alone

std::uint64_t LargestCluster(const std::vector<FileSystem>& formats) {
  std::uint64_t largest = 0;
  for (const FileSystem fs : formats) {
    largest = std::max<std::uint64_t>(largest, host::IsFat(fs) ? 65536 : 32u << 20);
  }
  return largest;
}

// The volume less what is taken and a cluster for each folder; negative when that is more
// than the volume, at the least the smallest 64-bit value.
std::int64_t FreeBytes(std::uint64_t volume, std::uint64_t taken, std::uint64_t folders,
                       std::uint64_t cluster) {
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  std::uint64_t used = 0;
  if (__builtin_mul_overflow(folders, cluster, &used) ||
      __builtin_add_overflow(used, taken, &used)) {
    return kLeast;
  }
  if (used <= volume) return static_cast<std::int64_t>(volume - used);
  const std::uint64_t short_by = used - volume;
  return short_by > std::numeric_limits<std::int64_t>::max() ? kLeast
                                                             : -static_cast<std::int64_t>(short_by);
}

std::optional<Choice> MostFree(const Comparison& c) {
  std::optional<Choice> best;
  std::int64_t best_free = 0;
  for (const SizeRow& row : c.sizes) {
    for (const auto& [fs, fit] : row.fits) {
      if (!fit || (host::IsFat(fs) && row.cluster > kLargestFatChoice)) continue;
      // Rows go up in size, so a tie goes to the larger one.
      if (!best || fit->free_bytes >= best_free) {
        best = Choice{row.cluster, fs};
        best_free = fit->free_bytes;
      }
    }
  }
  return best;
}

std::vector<TopFolder> Ranked(const Walked& walked, std::uint64_t cluster, int count) {
  const int index = IndexOfCluster(cluster);
  std::vector<TopFolder> ranked;
  if (index < 0) return ranked;
  ranked.reserve(walked.own_files.size());
  for (const Walked::Folder& folder : walked.own_files) {
    if (folder.sums.files == 0) continue;
    ranked.push_back(
        {folder.name.empty() ? "." : folder.name, folder.sums.files, folder.sums.Wasted(index)});
  }
  const auto before = [](const TopFolder& a, const TopFolder& b) {
    return a.wasted != b.wasted ? a.wasted > b.wasted : a.folder < b.folder;
  };
  const auto kept = std::min<std::size_t>(ranked.size(), static_cast<std::size_t>(count));
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept),
                    ranked.end(), before);
  ranked.resize(kept);
  return ranked;
}

}  // namespace

std::string_view KeyOf(ReadAs read_as) {
  switch (read_as) {
    case ReadAs::kFolder: return "folder";
    case ReadAs::kFile: return "file";
    case ReadAs::kVolume: return "volume";
    case ReadAs::kDos: break;
  }
  return "dos";
}

std::uint64_t SizeRow::PercentTenths() const {
  if (allocated == 0) return 0;
  return (wasted * 2000 / allocated + 1) / 2;
}

const SizeRow* Comparison::Row(std::uint64_t cluster) const {
  for (const SizeRow& row : sizes) {
    if (row.cluster == cluster) return &row;
  }
  return nullptr;
}

Comparison Compare(const Request& request, const Walked& walked) {
  Comparison c;
  c.request = request;
  c.files = walked.sums.files;
  c.file_bytes = walked.sums.bytes;
  c.folders = walked.folders;
  c.folders_left_out = walked.folders_left_out;
  const bool fat_listed = std::any_of(request.formats.begin(), request.formats.end(), host::IsFat);
  const std::uint64_t largest = LargestCluster(request.formats);
  for (int i = 0; i < kClusterSizes && ClusterAt(i) <= largest; ++i) {
    SizeRow row;
    row.cluster = ClusterAt(i);
    row.allocated = walked.sums.allocated[static_cast<std::size_t>(i)];
    row.wasted = walked.sums.Wasted(i);
    row.short_files = walked.sums.short_files[static_cast<std::size_t>(i)];
    row.long_files = walked.sums.files - row.short_files;
    row.nt_only = fat_listed && row.cluster > kLargestFatChoice && row.cluster <= 65536;
    for (const FileSystem fs : request.formats) {
      std::optional<Fit> fit;
      if (request.volume_bytes) {
        if (const auto layout = LayOut(fs, *request.volume_bytes, row.cluster)) {
          // Besides the layout's overhead, files cannot use the format's own clusters and
          // the first cluster of a root that is a chain.
          const std::uint64_t root = fs == FileSystem::kFat32 || fs == FileSystem::kExfat;
          const std::uint64_t taken =
              layout->overhead_bytes + (layout->system_clusters + root) * row.cluster;
          fit = Fit{
              layout->clusters, taken,
              FreeBytes(*request.volume_bytes, taken + row.allocated, walked.folders, row.cluster),
              layout->edge};
        }
      }
      row.fits[fs] = fit;
    }
    c.sizes.push_back(row);
  }
  for (const FileSystem fs : request.formats) {
    c.default_cluster[fs] =
        request.volume_bytes ? DefaultCluster(fs, *request.volume_bytes) : std::nullopt;
  }
  c.most_free = MostFree(c);
  if (request.top > 0) {
    if (request.top_cluster) {
      c.top_cluster = request.top_cluster;
    } else if (request.actual_cluster && IndexOfCluster(*request.actual_cluster) >= 0) {
      c.top_cluster = request.actual_cluster;
    } else if (c.most_free) {
      c.top_cluster = c.most_free->cluster;
    }
    if (c.top_cluster) c.top = Ranked(walked, *c.top_cluster, request.top);
  }
  return c;
}

}  // namespace compare
