// The FAT volume reader: every read is a pread checked against the size of the file, and every
// cluster number is checked against the volume before it is used.
#include "host/fat/fat_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/cp437.h"
#include "host/text.h"

namespace host {
namespace {

constexpr std::size_t kEntryBytes = 32;
constexpr std::uint32_t kLongNameChars = 13;
// A directory holds at most 65,536 entries; a longer chain is a damaged one, not read into
// memory.
constexpr std::uint64_t kLargestDirectory = 65536 * kEntryBytes;

std::uint32_t Le16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t Le32(const unsigned char* p) {
  return Le16(p) | Le16(p + 2) << 16;
}

// A control character of a damaged name shows as "_", so no stored byte can break a line.
char Shown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F ? '_' : c;
}

// An 11-byte label without its trailing blanks.
std::string StoredLabel(const unsigned char* bytes) {
  std::string label;
  for (int i = 0; i < 11; ++i) label += Shown(static_cast<char>(bytes[i]));
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

bool PowerOfTwo(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

bool IsFatPartitionType(unsigned char type) {
  switch (type & 0xEF) {  // 0x1x: the same types hidden
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0B:
    case 0x0C:
    case 0x0E: return true;
    default: return false;
  }
}

// The UTF-16 characters of one long-name entry, in their three runs.
void AppendLongNameChars(const unsigned char* entry, std::u16string& out) {
  static constexpr int kOffsets[kLongNameChars] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  for (int offset : kOffsets) out += static_cast<char16_t>(Le16(entry + offset));
}

// The name up to its terminating 0 as UTF-8; unpaired surrogates become "_".
std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = U'_';
    }
    AppendUtf8(out, c);
  }
  return out;
}

// The long-name entries met before a short entry, checked for order and checksum.
class LongNameCollector {
 public:
  void Add(const unsigned char* entry) {
    const unsigned order = entry[0] & 0x1Fu;
    if ((entry[0] & 0x40) != 0) {
      parts_.assign(order, std::u16string());
      expected_ = order;
      checksum_ = entry[13];
    } else if (order != expected_ || entry[13] != checksum_) {
      Reset();
      return;
    }
    if (order == 0 || order > parts_.size()) return Reset();
    parts_[order - 1].clear();
    AppendLongNameChars(entry, parts_[order - 1]);
    expected_ = order - 1;
  }

  // The long name of the short entry that follows, when its entries were whole and belong to it.
  std::string Take(const unsigned char* short_entry) {
    std::string name;
    if (!parts_.empty() && expected_ == 0 && ShortNameChecksum(short_entry) == checksum_) {
      std::u16string whole;
      for (const std::u16string& part : parts_) whole += part;
      name = Utf16ToUtf8(whole);
    }
    Reset();
    return name;
  }

  void Reset() {
    parts_.clear();
    expected_ = 0;
  }

 private:
  std::vector<std::u16string> parts_;
  unsigned expected_ = 0;
  unsigned char checksum_ = 0;
};

}  // namespace

unsigned char ShortNameChecksum(const unsigned char* name) {
  unsigned sum = 0;
  for (int i = 0; i < 11; ++i) sum = (((sum & 1u) << 7) + (sum >> 1) + name[i]) & 0xFFu;
  return static_cast<unsigned char>(sum);
}

ShortName DecodeShortName(const unsigned char* entry) {
  ShortName name;
  auto field = [&](int start, int length) {
    int end = start + length;
    while (end > start && entry[end - 1] == ' ') --end;
    for (int i = start; i < end; ++i) {
      char c = static_cast<char>(i == 0 && entry[0] == 0x05 ? 0xE5 : entry[i]);
      name.text[name.size++] = UpperCp437(Shown(c));
    }
  };
  field(0, 8);
  name.base_size = name.size;
  if (entry[8] != ' ' || entry[9] != ' ' || entry[10] != ' ') {
    name.text[name.size++] = '.';
    field(8, 3);
  }
  return name;
}

std::shared_ptr<FatVolume> FatVolume::Open(const std::string& path, int partition) {
  std::shared_ptr<FatVolume> volume(new FatVolume());
  volume->fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!volume->fd_) throw FatVolumeError(std::strerror(errno));
  struct stat info {};
  if (fstat(volume->fd_.get(), &info) != 0) throw FatVolumeError(std::strerror(errno));
  if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
    throw FatVolumeError("not a regular file or block device");
  const off_t end = lseek(volume->fd_.get(), 0, SEEK_END);
  if (end < 0) throw FatVolumeError(std::strerror(errno));
  volume->file_size_ = static_cast<std::uint64_t>(end);
  volume->Load(partition);
  return volume;
}

bool FatVolume::ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
  if (offset > file_size_ || size > file_size_ - offset) return false;
  auto* bytes = static_cast<unsigned char*>(into);
  while (size > 0) {
    const ssize_t got = ::pread(fd_.get(), bytes, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

void FatVolume::Load(int partition) {
  unsigned char sector[512];
  if (!ReadAt(0, sector, sizeof sector)) throw FatVolumeError("too short for a FAT volume");
  std::string why;
  if (LoadBootSector(0, why)) {
    if (partition == 0) return;
    throw FatVolumeError("no partition table: the file is one volume");
  }
  const bool table = sector[510] == 0x55 && sector[511] == 0xAA;
  if (!table) throw FatVolumeError(partition == 0 ? why : "no partition table");
  for (int slot = 1; slot <= 4; ++slot) {
    const unsigned char* entry = sector + 446 + 16 * (slot - 1);
    const bool chosen = partition == 0 ? IsFatPartitionType(entry[4]) : slot == partition;
    if (!chosen) continue;
    const std::uint64_t start = std::uint64_t{Le32(entry + 8)} * 512;
    if (entry[4] == 0 || Le32(entry + 12) == 0)
      throw FatVolumeError("partition " + std::to_string(slot) + " is empty");
    std::string partition_why;
    if (LoadBootSector(start, partition_why)) return;
    throw FatVolumeError("partition " + std::to_string(slot) + ": " + partition_why);
  }
  throw FatVolumeError(partition == 0 ? why : "no partition " + std::to_string(partition));
}

bool FatVolume::LoadBootSector(std::uint64_t offset, std::string& why) {
  unsigned char boot[512];
  if (!ReadAt(offset, boot, sizeof boot)) {
    why = "truncated: no boot sector";
    return false;
  }
  const std::uint32_t sector_bytes = Le16(boot + 11);
  const std::uint32_t per_cluster = boot[13];
  const std::uint32_t reserved = Le16(boot + 14);
  const std::uint32_t fats = boot[16];
  const std::uint32_t root_entries = Le16(boot + 17);
  const std::uint32_t total16 = Le16(boot + 19);
  const std::uint32_t fat16_size = Le16(boot + 22);
  const std::uint32_t total = total16 != 0 ? total16 : Le32(boot + 32);
  const std::uint32_t fat_sectors = fat16_size != 0 ? fat16_size : Le32(boot + 36);
  const bool jump = boot[0] == 0xE9 || (boot[0] == 0xEB && boot[2] == 0x90);
  if (!jump ||
      (sector_bytes != 512 && sector_bytes != 1024 && sector_bytes != 2048 &&
       sector_bytes != 4096) ||
      !PowerOfTwo(per_cluster) || reserved == 0 || fats == 0 || fat_sectors == 0 || total == 0 ||
      (boot[21] != 0xF0 && boot[21] < 0xF8)) {
    why = "no FAT boot sector";
    return false;
  }
  const std::uint64_t root_sectors =
      (std::uint64_t{root_entries} * 32 + sector_bytes - 1) / sector_bytes;
  const std::uint64_t first_data = reserved + std::uint64_t{fats} * fat_sectors + root_sectors;
  if (first_data >= total) {
    why = "no FAT boot sector";
    return false;
  }
  const std::uint64_t clusters = (total - first_data) / per_cluster;
  type_ = clusters < 4085 ? FatType::kFat12 : clusters < 65525 ? FatType::kFat16 : FatType::kFat32;
  if (type_ == FatType::kFat32 && (root_entries != 0 || fat16_size != 0 || clusters > 0x0FFFFFF5)) {
    why = "no FAT boot sector";
    return false;
  }
  const unsigned bits = type_ == FatType::kFat12 ? 12 : type_ == FatType::kFat16 ? 16 : 32;
  const std::uint64_t fat_bytes = std::uint64_t{fat_sectors} * sector_bytes;
  if ((clusters + 2) * bits > fat_bytes * 8) {
    why = "the FAT is too small for the volume";
    return false;
  }
  if (offset + std::uint64_t{total} * sector_bytes > file_size_) {
    why = "truncated: the volume is larger than the file";
    return false;
  }
  volume_offset_ = offset;
  sector_bytes_ = sector_bytes;
  cluster_bytes_ = per_cluster * sector_bytes;
  cluster_count_ = static_cast<std::uint32_t>(clusters);
  volume_bytes_ = std::uint64_t{total} * sector_bytes;
  root_offset_ = offset + (reserved + std::uint64_t{fats} * fat_sectors) * sector_bytes;
  root_entries_ = root_entries;
  data_offset_ = offset + first_data * sector_bytes;
  const unsigned char* extended = boot + (type_ == FatType::kFat32 ? 64 : 36);
  if (type_ == FatType::kFat32) root_cluster_ = Le32(boot + 44);
  if (extended[2] == 0x29) {
    serial_ = Le32(extended + 3);
    label_ = StoredLabel(extended + 7);
    if (label_ == "NO NAME") label_.clear();
  }
  fat_.resize(static_cast<std::size_t>((clusters + 2) * bits / 8 + 1));
  if (!ReadAt(offset + std::uint64_t{reserved} * sector_bytes, fat_.data(), fat_.size() - 1)) {
    why = "truncated: the FAT cannot be read";
    return false;
  }
  free_clusters_ = bad_clusters_ = 0;
  const std::uint32_t bad_mark = type_ == FatType::kFat12   ? 0xFF7
                                 : type_ == FatType::kFat16 ? 0xFFF7
                                                            : 0x0FFFFFF7;
  for (std::uint32_t c = 2; c < cluster_count_ + 2; ++c) {
    const std::uint32_t next = Next(c);
    if (next == 0) ++free_clusters_;
    if (next == bad_mark) ++bad_clusters_;
  }
  if (type_ == FatType::kFat32 && (root_cluster_ < 2 || root_cluster_ >= cluster_count_ + 2)) {
    why = "the root directory lies outside the volume";
    return false;
  }
  ReadLabel();
  return true;
}

std::uint32_t FatVolume::Next(std::uint32_t cluster) const {
  switch (type_) {
    case FatType::kFat12: {
      const std::size_t at = cluster + cluster / 2;
      const std::uint32_t pair = Le16(&fat_[at]);
      return (cluster & 1u) != 0 ? pair >> 4 : pair & 0xFFFu;
    }
    case FatType::kFat16: return Le16(&fat_[std::size_t{cluster} * 2]);
    case FatType::kFat32: return Le32(&fat_[std::size_t{cluster} * 4]) & 0x0FFFFFFFu;
  }
  return 0;
}

bool FatVolume::Chain(std::uint32_t first, std::vector<std::uint32_t>& clusters) const {
  clusters.clear();
  const std::uint32_t end_mark = type_ == FatType::kFat12   ? 0xFF8
                                 : type_ == FatType::kFat16 ? 0xFFF8
                                                            : 0x0FFFFFF8;
  std::uint32_t cluster = first;
  while (cluster < end_mark) {
    // A chain longer than the volume has clusters has looped.
    if (cluster < 2 || cluster >= cluster_count_ + 2 || clusters.size() >= cluster_count_)
      return false;
    clusters.push_back(cluster);
    cluster = Next(cluster);
  }
  return true;
}

bool FatVolume::ChainLength(std::uint32_t first, std::uint32_t& length) const {
  std::vector<std::uint32_t> clusters;
  if (!Chain(first, clusters)) return false;
  length = static_cast<std::uint32_t>(clusters.size());
  return true;
}

// Runs of neighbouring clusters are read with one call each.
bool FatVolume::ReadClusters(const std::vector<std::uint32_t>& clusters, std::string& bytes) const {
  bytes.resize(clusters.size() * std::size_t{cluster_bytes_});
  std::size_t i = 0;
  while (i < clusters.size()) {
    std::size_t run = 1;
    while (i + run < clusters.size() && clusters[i + run] == clusters[i] + run) ++run;
    const std::uint64_t offset = data_offset_ + std::uint64_t{clusters[i] - 2} * cluster_bytes_;
    if (!ReadAt(offset, bytes.data() + i * cluster_bytes_, run * cluster_bytes_)) return false;
    i += run;
  }
  return true;
}

FatEntry FatVolume::Root() const {
  FatEntry root;
  root.attributes = kFatDirectory;
  return root;
}

bool FatVolume::ReadDirectory(const FatEntry& directory, std::vector<FatEntry>& entries) const {
  entries.clear();
  std::string bytes;
  const bool fixed_root = directory.cluster == 0 && type_ != FatType::kFat32;
  if (fixed_root) {
    bytes.resize(std::size_t{root_entries_} * kEntryBytes);
    if (!ReadAt(root_offset_, bytes.data(), bytes.size())) return false;
  } else {
    std::vector<std::uint32_t> clusters;
    const std::uint32_t first = directory.cluster == 0 ? root_cluster_ : directory.cluster;
    if (!Chain(first, clusters) || clusters.empty() ||
        std::uint64_t{clusters.size() - 1} * cluster_bytes_ >= kLargestDirectory ||
        !ReadClusters(clusters, bytes))
      return false;
  }
  LongNameCollector long_names;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
    const unsigned char* raw = data + at;
    if (raw[0] == 0x00) break;
    if (raw[0] == 0xE5) {
      long_names.Reset();
      continue;
    }
    if ((raw[11] & 0x3F) == kFatLongName) {
      long_names.Add(raw);
      continue;
    }
    if ((raw[11] & kFatVolumeLabel) != 0) {
      long_names.Reset();
      continue;
    }
    FatEntry entry;
    entry.long_name = long_names.Take(raw);
    entry.short_name = DecodeShortName(raw);
    entry.attributes = raw[11];
    entry.time = static_cast<std::uint16_t>(Le16(raw + 22));
    entry.date = static_cast<std::uint16_t>(Le16(raw + 24));
    entry.cluster = Le16(raw + 26) | (type_ == FatType::kFat32 ? Le16(raw + 20) << 16 : 0);
    entry.size = entry.IsDirectory() ? 0 : Le32(raw + 28);
    entries.push_back(std::move(entry));
  }
  return true;
}

bool FatVolume::ReadFile(const FatEntry& file, std::string& bytes) const {
  bytes.clear();
  if (file.size == 0) return true;
  std::vector<std::uint32_t> clusters;
  if (!Chain(file.cluster, clusters) ||
      std::uint64_t{clusters.size()} * cluster_bytes_ < file.size || !ReadClusters(clusters, bytes))
    return false;
  bytes.resize(file.size);
  return true;
}

// DOS takes the label from the root's volume label entry; the boot sector's is a copy.
void FatVolume::ReadLabel() {
  std::string bytes;
  if (type_ != FatType::kFat32) {
    bytes.resize(std::size_t{root_entries_} * kEntryBytes);
    if (!ReadAt(root_offset_, bytes.data(), bytes.size())) return;
  } else {
    std::vector<std::uint32_t> clusters;
    if (!Chain(root_cluster_, clusters) || !ReadClusters(clusters, bytes)) return;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
    const unsigned char* raw = data + at;
    if (raw[0] == 0x00) return;
    if (raw[0] == 0xE5 || (raw[11] & 0x3F) == kFatLongName || (raw[11] & kFatVolumeLabel) == 0)
      continue;
    label_ = StoredLabel(raw);
    label_entry_.short_name = DecodeShortName(raw);
    label_entry_.attributes = raw[11];
    label_entry_.time = static_cast<std::uint16_t>(Le16(raw + 22));
    label_entry_.date = static_cast<std::uint16_t>(Le16(raw + 24));
    has_label_entry_ = true;
    return;
  }
}

}  // namespace host
