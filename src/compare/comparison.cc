// The comparison built from the walk's sums: rows, what each format holds at each size, the
// defaults and the ranking of folders.
#include "compare/comparison.h"

#include <algorithm>

#include "compare/suggestion.h"

namespace compare {
namespace {

constexpr std::uint64_t kLargestFatChoice = 32768;  // larger clusters are read by NT alone

// Sets how far the table of sizes runs, by the listed format that goes furthest: 64 KiB for FAT
// alone, 32 MiB once another format is listed. An empty list gives 0, and so no rows.
std::uint64_t LargestCluster(const std::vector<FileSystem>& formats) {
  std::uint64_t largest = 0;
  for (const FileSystem fs : formats) {
    largest = std::max<std::uint64_t>(largest, host::IsFat(fs) ? 65536 : 32u << 20);
  }
  return largest;
}

WhyNot FoundWhyNot(Lack lack, const Found& found) {
  return {.lack = lack, .count = found.count, .examples = found.examples};
}

// What keeps a format from the files whatever the size and the volume.
std::vector<WhyNot> CannotHold(FileSystem fs, const Walked& walked) {
  const NameFindings& names = walked.names;
  std::vector<WhyNot> why;
  // Large files count against FAT alone; the checks on names below hold for each format asked
  // about.
  if (host::IsFat(fs) && names.large_files.count > 0) {
    why.push_back(FoundWhyNot(Lack::kFileSize, names.large_files));
  }
  if (walked.folder_space && walked.folder_space->Oversized(fs) > 0) {
    why.push_back({.lack = Lack::kFolderEntries,
                   .count = walked.folder_space->Oversized(fs),
                   .examples = walked.folder_space->OversizedPaths(fs)});
  }
  if (names.bad_names.count > 0) why.push_back(FoundWhyNot(Lack::kBadNames, names.bad_names));
  if (names.same_names > 0) {
    // A clash needs two paths to show, so it travels in pairs and leaves examples empty.
    why.push_back({.lack = Lack::kSameNames, .count = names.same_names, .pairs = names.same_pairs});
  }
  return why;
}

// The clusters the folders take at a size; where no walk counted their entries (sums made by
// hand) a cluster each, and one for a root that is a chain.
std::uint64_t FolderClusters(const Walked& walked, FileSystem fs, std::uint64_t cluster) {
  if (walked.folder_space) return walked.folder_space->FolderClusters(fs, cluster);
  return walked.folders + (fs == FileSystem::kFat32 || fs == FileSystem::kExfat ? 1 : 0);
}

// The format laid out at a size, with room for the files and the folders or not, and every
// reason it does not hold them.
Fit FitAt(const Layout& layout, FileSystem fs, const SizeRow& row, const Walked& walked,
          const std::vector<WhyNot>& cannot_hold) {
  const std::uint64_t folder_clusters = FolderClusters(walked, fs, row.cluster);
  const Room room = RoomLeft(layout, row.cluster, folder_clusters, row.allocated);
  // The overhead adds the clusters the format takes for itself to its fixed structures, so it
  // grows with the cluster size even where the layout is otherwise the same.
  Fit fit{.clusters = layout.clusters,
          .overhead_bytes = layout.overhead_bytes + layout.system_clusters * row.cluster,
          .folder_bytes = folder_clusters * row.cluster,
          .edge = layout.edge,
          .free_bytes = room.free_bytes,
          .short_bytes = room.short_bytes};
  if (room.short_bytes > 0) fit.why_not.push_back({.lack = Lack::kRoom, .count = room.short_bytes});
  fit.why_not.insert(fit.why_not.end(), cannot_hold.begin(), cannot_hold.end());
  // Without counted entries this is 0, so the root check below adds no reason.
  const std::uint64_t root_entries = walked.folder_space ? walked.folder_space->RootEntries(fs) : 0;
  // A layout with 0 root entries sets no limit. Exactly as many entries as the limit still fit;
  // one more does not.
  if (layout.root_entries > 0 && root_entries > layout.root_entries) {
    fit.why_not.push_back(
        {.lack = Lack::kRootEntries, .count = root_entries, .limit = layout.root_entries});
  }
  // The root's reason is appended last but belongs before the names, so the list is put back in
  // the order of Lack, which readers of why_not rely on.
  std::stable_sort(fit.why_not.begin(), fit.why_not.end(),
                   [](const WhyNot& a, const WhyNot& b) { return a.lack < b.lack; });
  // Derived from the finished list, so a fit never says yes while it carries a reason.
  fit.fits = fit.why_not.empty();
  return fit;
}

// The folders that waste most at one size, at most count of them, which must not be negative. At
// 32 KiB, folders holding one file each of 1, 100 and 70,000 bytes waste 32,767, 32,668 and
// 28,304, so a count of 2 keeps the first two.
std::vector<TopFolder> Ranked(const Walked& walked, std::uint64_t cluster, int count) {
  const int index = IndexOfCluster(cluster);
  std::vector<TopFolder> ranked;
  // A size outside the table has no sums to rank by, so the ranking is empty.
  if (index < 0) return ranked;
  ranked.reserve(walked.own_files.size());
  for (const Walked::Folder& folder : walked.own_files) {
    if (folder.sums.files == 0) continue;
    ranked.push_back(
        {folder.name.empty() ? "." : folder.name, folder.sums.files, folder.sums.Wasted(index)});
  }
  // Equal waste falls back to the name, so the order doesn't depend on how the walk met the
  // folders.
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
  // No default label, so a compiler can warn when a new enumerator has no key; the last one leaves
  // the switch to reach the closing return.
  switch (read_as) {
    case ReadAs::kFolder: return "folder";
    case ReadAs::kFile: return "file";
    case ReadAs::kVolume: return "volume";
    case ReadAs::kDos: break;
  }
  return "dos";
}

std::string_view KeyOf(Lack lack) {
  switch (lack) {
    case Lack::kRoom: return "room";
    case Lack::kFileSize: return "file_size";
    case Lack::kFolderEntries: return "folder_entries";
    case Lack::kRootEntries: return "root_entries";
    case Lack::kBadNames: return "bad_names";
    case Lack::kSameNames: break;
  }
  return "same_names";
}

bool Suggestible(const Choice& choice) {
  return !host::IsFat(choice.fs) || choice.cluster <= kLargestFatChoice;
}

std::uint64_t SizeRow::PercentTenths() const {
  if (allocated == 0) return 0;
  // Halves are rounded up in whole numbers: count in twentieths of a percent, add one, halve. 1
  // wasted of 3 gives 666, then 667, then 333, which is 33.3%.
  return (wasted * 2000 / allocated + 1) / 2;
}

// The pointer looks into sizes, so it lasts only while the comparison lives and its rows stay put.
const SizeRow* Comparison::Row(std::uint64_t cluster) const {
  for (const SizeRow& row : sizes) {
    if (row.cluster == cluster) return &row;
  }
  return nullptr;
}

const Fit* Comparison::FitOf(const Choice& choice) const {
  const SizeRow* row = Row(choice.cluster);
  if (row == nullptr) return nullptr;
  const auto fit = row->fits.find(choice.fs);
  // Null both for a format that was not listed and for one listed with an empty fit.
  return fit != row->fits.end() && fit->second ? &*fit->second : nullptr;
}

std::uint64_t Comparison::VolumeTenths(std::uint64_t bytes) const {
  if (!request.volume_bytes || *request.volume_bytes == 0) return 0;
  // Floating point keeps the product by 1000 from overflowing 64 bits. 1 GiB of 16 GiB is 62.5,
  // plus a half 63: 6.3%.
  return static_cast<std::uint64_t>(static_cast<long double>(bytes) * 1000 /
                                        static_cast<long double>(*request.volume_bytes) +
                                    0.5L);
}

Comparison Compare(const Request& request, const Walked& walked) {
  Comparison c;
  c.request = request;
  c.files = walked.sums.files;
  c.file_bytes = walked.sums.bytes;
  c.folders = walked.folders;
  c.folders_left_out = walked.folders_left_out;
  const bool fat16_listed = std::find(request.formats.begin(), request.formats.end(),
                                      FileSystem::kFat16) != request.formats.end();
  // Filled before the rows, since each fit copies its format's reasons; a format with none still
  // gets an empty entry.
  for (const FileSystem fs : request.formats) c.cannot_hold[fs] = CannotHold(fs, walked);
  const std::uint64_t largest = LargestCluster(request.formats);
  for (int i = 0; i < kClusterSizes && ClusterAt(i) <= largest; ++i) {
    SizeRow row;
    row.cluster = ClusterAt(i);
    row.allocated = walked.sums.allocated[static_cast<std::size_t>(i)];
    row.wasted = walked.sums.Wasted(i);
    row.short_files = walked.sums.short_files[static_cast<std::size_t>(i)];
    row.long_files = walked.sums.files - row.short_files;
    // The upper bound leaves out rows that are there only for a format with larger clusters.
    row.nt_only = fat16_listed && row.cluster > kLargestFatChoice && row.cluster <= 65536;
    for (const FileSystem fs : request.formats) {
      std::optional<Fit> fit;
      if (request.volume_bytes) {
        if (const auto layout = LayOut(fs, *request.volume_bytes, row.cluster)) {
          fit = FitAt(*layout, fs, row, walked, c.cannot_hold[fs]);
        }
      }
      // Stored even when empty, so each row has an entry for each listed format, with or without a
      // volume size.
      row.fits[fs] = fit;
    }
    c.sizes.push_back(row);
  }
  for (const FileSystem fs : request.formats) {
    c.default_cluster[fs] =
        request.volume_bytes ? DefaultCluster(fs, *request.volume_bytes) : std::nullopt;
  }
  if (fat16_listed && request.volume_bytes) {
    c.dos_default_cluster = DosDefaultCluster(*request.volume_bytes);
  }
  // Runs once the rows and defaults are in place, and before the ranking, which reads its picks.
  Suggest(c);
  if (request.top > 0) {
    // The size asked for wins, then the actual one if the table has it, then the most free, then
    // the most free once names are changed. With none of these the ranking stays empty.
    if (request.top_cluster) {
      c.top_cluster = request.top_cluster;
    } else if (request.actual_cluster && IndexOfCluster(*request.actual_cluster) >= 0) {
      c.top_cluster = request.actual_cluster;
    } else if (c.picks.most_free) {
      c.top_cluster = c.picks.most_free->cluster;
    } else if (c.once_renamed) {
      c.top_cluster = c.once_renamed->most_free->cluster;
    }
    if (c.top_cluster) c.top = Ranked(walked, *c.top_cluster, request.top);
  }
  return c;
}

}  // namespace compare
