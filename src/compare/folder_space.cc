// Directory entries per name, the clusters folders take on each format, and the room left.
#include "compare/folder_space.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "host/cp437.h"
#include "host/text.h"

namespace compare {
namespace {

constexpr std::uint64_t kEntryBytes = 32;
constexpr std::uint64_t kMostFatEntries = 65536;  // a FAT folder's 16-bit entry index
constexpr std::uint64_t kMostExfatEntries = (std::uint64_t{256} << 20) / kEntryBytes;
constexpr std::uint64_t kExfatRootEntries = 3;  // the label, the bitmap and the up-case table
constexpr std::size_t kLargestFatIndex = 7;     // 64 KiB

// What a code page 437 byte is to a short name: a character it may hold, a small letter, a
// capital.
constexpr unsigned char kHeld = 1;
constexpr unsigned char kSmall = 2;
constexpr unsigned char kCapital = 4;

// The small letters of code page 437 whose capitals it lacks (a with grave, i with acute, ...):
// a short name, held in capitals, cannot hold them.
constexpr bool LacksCapital(unsigned char byte) {
  constexpr unsigned char kWithout[] = {0x83, 0x85, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x93,
                                        0x95, 0x96, 0x97, 0x98, 0xA0, 0xA1, 0xA2, 0xA3};
  return std::find(std::begin(kWithout), std::end(kWithout), byte) != std::end(kWithout);
}

constexpr std::array<unsigned char, 256> ShortNameBytes() {
  std::array<unsigned char, 256> kinds{};
  for (std::size_t b = 0; b < 256; ++b) {
    const auto c = static_cast<char>(b);
    const bool held = b >= 0x80 ? !LacksCapital(static_cast<unsigned char>(b))
                                : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                      (c >= 'a' && c <= 'z') || host::IsShortNameSpecial(c);
    if (held) kinds[b] |= kHeld;
    const auto upper = static_cast<unsigned char>(host::case_tables::kUpperCp437[b]);
    if (upper != b) {
      kinds[b] |= kSmall;
      kinds[upper] |= kCapital;
    }
  }
  return kinds;
}
constexpr std::array<unsigned char, 256> kShortNameBytes = ShortNameBytes();

// Every byte one a short name holds, and all small letters or all capitals (characters
// without case go with either).
bool HeldInOneCase(std::string_view part) {
  unsigned char all = kHeld;
  unsigned char any = 0;
  for (const char c : part) {
    const unsigned char kind = kShortNameBytes[static_cast<unsigned char>(c)];
    all &= kind;
    any |= kind;
  }
  return all == kHeld && (any & (kSmall | kCapital)) != (kSmall | kCapital);
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A name that mtools and Windows store as a short entry alone (its case in the entry's flags);
// `units`, its UTF-16 length, rules out most long names at once.
bool StoredAsShortName(std::string_view name, std::uint64_t units) {
  if (units > 12) return false;
  // One buffer for every name that is not ASCII, so a walk costs no allocation per name.
  thread_local std::string converted;
  std::string_view text = name;
  if (!IsAscii(name)) {
    if (host::FirstUnwritable(name)) return false;
    converted.clear();
    host::AppendUtf8AsCp437(converted, name);
    text = converted;
  }
  const std::size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  return HeldInOneCase(base) && HeldInOneCase(extension);
}

std::uint64_t DivideUp(std::uint64_t value, std::uint64_t unit) {
  return (value + unit - 1) / unit;
}

// A folder's clusters: its entries' bytes, and never less than one cluster.
std::uint64_t ClustersOf(std::uint64_t entries, std::uint64_t cluster_bytes) {
  return std::max<std::uint64_t>(1, DivideUp(entries * kEntryBytes, cluster_bytes));
}

struct NameEntries {
  std::uint64_t fat = 0;
  std::uint64_t exfat = 0;
};

NameEntries EntriesOf(std::string_view name) {
  // Windows and mtools drop trailing dots and blanks.
  const std::size_t kept = name.find_last_not_of(". ");
  if (kept != std::string_view::npos) name = name.substr(0, kept + 1);
  const std::uint64_t units = host::Utf16Units(name);
  return {StoredAsShortName(name, units) ? 1 : 1 + DivideUp(units, 13), 2 + DivideUp(units, 15)};
}

}  // namespace

std::uint64_t DirectoryEntries(FileSystem fs, std::string_view name) {
  const NameEntries entries = EntriesOf(name);
  return fs == FileSystem::kExfat ? entries.exfat : entries.fat;
}

FolderSpace::FolderSpace(std::vector<FileSystem> formats, std::string label) {
  for (const FileSystem fs : formats) KindOf(fs).listed = true;
  const std::string_view kept = host::Trim(label);
  fat_label_ = !kept.empty() && host::UpperCase(kept) != "NO NAME";
}

void FolderSpace::Folder(std::string_view path) {
  Close();
  named_ = true;
  open_ = true;
  open_is_root_ = path.empty();
  open_path_.assign(path);
  fat_.open_entries = open_is_root_ ? 0 : 2;  // "." and ".."
  exfat_.open_entries = 0;
}

void FolderSpace::Entry(const host::WalkEntry& entry) {
  const NameEntries entries = EntriesOf(entry.name);
  fat_.open_entries += entries.fat;
  exfat_.open_entries += entries.exfat;
}

void FolderSpace::Unreadable(std::string_view path, int /*error*/) {
  // A folder named already (the last one, after the entries it gave, or one the walk comes
  // back to from below it) is counted already.
  const bool below =
      path.empty() || (open_path_.size() > path.size() && open_path_.starts_with(path) &&
                       open_path_[path.size()] == '/');
  if (named_ && (open_path_ == path || below)) return;
  Folder(path);
}

void FolderSpace::Close() {
  if (!open_) return;
  open_ = false;
  for (Kind* kind : {&fat_, &exfat_}) {
    if (!kind->listed) continue;
    if (open_is_root_) {
      kind->root_entries += kind->open_entries;  // checked once the walk is over
      continue;
    }
    const std::size_t sizes = kind == &fat_ ? kLargestFatIndex + 1 : kClusterSizes;
    for (std::size_t i = 0; i < sizes; ++i) {
      kind->clusters[i] += ClustersOf(kind->open_entries, ClusterAt(static_cast<int>(i)));
    }
    const std::uint64_t most = kind == &fat_ ? kMostFatEntries : kMostExfatEntries;
    if (kind->open_entries > most) {
      ++kind->oversized;
      if (kind->oversized_paths.size() < kPathsKept) kind->oversized_paths.push_back(open_path_);
    }
  }
}

void FolderSpace::Finish() {
  Close();
  for (const FileSystem fs : {FileSystem::kFat32, FileSystem::kExfat}) {
    Kind& kind = KindOf(fs);
    const std::uint64_t most = host::IsFat(fs) ? kMostFatEntries : kMostExfatEntries;
    if (!kind.listed || RootEntries(fs) <= most) continue;
    ++kind.oversized;
    kind.oversized_paths.insert(kind.oversized_paths.begin(), "");
    if (kind.oversized_paths.size() > kPathsKept) kind.oversized_paths.pop_back();
  }
}

std::uint64_t FolderSpace::FolderClusters(FileSystem fs, std::uint64_t cluster_bytes) const {
  const Kind& kind = KindOf(fs);
  const int index = IndexOfCluster(cluster_bytes);
  if (!kind.listed || index < 0) return 0;
  if (host::IsFat(fs) && static_cast<std::size_t>(index) > kLargestFatIndex) return 0;
  std::uint64_t clusters = kind.clusters[static_cast<std::size_t>(index)];
  // FAT12 and FAT16 keep the root in its own region.
  if (fs == FileSystem::kFat32 || fs == FileSystem::kExfat)
    clusters += ClustersOf(RootEntries(fs), cluster_bytes);
  return clusters;
}

std::uint64_t FolderSpace::RootEntries(FileSystem fs) const {
  const Kind& kind = KindOf(fs);
  if (!kind.listed) return 0;
  return kind.root_entries + (host::IsFat(fs) ? (fat_label_ ? 1 : 0) : kExfatRootEntries);
}

std::uint64_t FolderSpace::Oversized(FileSystem fs) const {
  return KindOf(fs).oversized;
}

const std::vector<std::string>& FolderSpace::OversizedPaths(FileSystem fs) const {
  return KindOf(fs).oversized_paths;
}

Room RoomLeft(const Layout& layout, std::uint64_t cluster_bytes, std::uint64_t folder_clusters,
              std::uint64_t file_bytes) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t area = 0;
  std::uint64_t used = 0;
  if (__builtin_mul_overflow(layout.clusters, cluster_bytes, &area) ||
      __builtin_mul_overflow(layout.system_clusters + folder_clusters, cluster_bytes, &used) ||
      __builtin_add_overflow(used, file_bytes, &used)) {
    used = kMost;
  }
  if (used <= area) return Room{area - used, 0};
  return Room{0, used - area};
}

}  // namespace compare
