// The FAT volume reader: every read is a pread checked against the size of the file, and every
// cluster number is checked against the volume before it is used.
#include "host/fat/fat_volume.h"

#include <algorithm>

#include "host/cp437.h"
#include "host/text.h"
#include "host/volume/chain_walk.h"
#include "host/volume/partition_table.h"
#include "host/volume/utf16_names.h"

namespace host {
namespace {

// Opens a FAT volume inside a file and serves its directories, files, label and cluster counts.
// LoadBootSector decodes the boot sector, TakeGeometry checks it and stores the layout, OpenFat
// attaches the FAT and ReadLabel searches the root; each step relies on the members set before it.
// Later reads turn a first cluster into a list through Chain and into bytes through ReadClusters.
// Lookups change the FAT's windows and the counters even in const methods, so public readers take
// mutex_, while Chain, Next and CountLocked expect it to be held already, except during opening.
constexpr std::size_t kEntryBytes = 32;
// Five characters from offset 1, six from 14 and two from 28.
constexpr std::uint32_t kLongNameChars = 13;
// A directory holds at most 65,536 entries; a longer chain is a damaged one, not read into
// memory.
constexpr std::uint64_t kLargestDirectory = 65536 * kEntryBytes;

// A control character of a damaged name shows as "_", so no stored byte can break a line.
char Shown(char c) {
  // Without the cast, characters from 0x80 up would be negative where char is signed, and would
  // pass for control characters.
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
  // Subtracting 1 flips the lowest set bit and those below it: 8 & 7 is 0, while 6 & 5 leaves 4.
  // Zero needs its own test, as it would pass.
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

// The long-name entries met before a short entry, checked for order and checksum.
class LongNameCollector {
 public:
  // The last part of a name is stored first, marked with 0x40, and the numbers count down to 1.
  // For 0x43, 0x02, 0x01, parts_ gets three slots and expected_ goes 3, 2, 1, 0. A marked entry
  // always starts afresh, dropping an unfinished name.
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
    // Order 0 would make the index below wrap round. It gets here from a marked entry numbered 0,
    // or from a stray one when expected_ is already 0.
    if (order == 0 || order > parts_.size()) return Reset();
    parts_[order - 1].clear();
    AppendLongNameChars(entry, parts_[order - 1]);
    expected_ = order - 1;
  }

  // The long name of the short entry that follows, when its entries were whole and belong to it.
  std::string Take(const unsigned char* short_entry) {
    std::string name;
    // expected_ is also 0 after Reset, hence the test for parts. The checksum ties the name to
    // this short entry; it fails when the short name was changed by software that knows nothing of
    // long names.
    if (!parts_.empty() && expected_ == 0 && ShortNameChecksum(short_entry) == checksum_) {
      std::u16string whole;
      for (const std::u16string& part : parts_) whole += part;
      name = Utf16ToUtf8(whole);
    }
    // Done on success too, so a name never carries over to a second short entry.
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

// An 8-bit rotation to the right, then an addition, over the 11 bytes as stored rather than as
// decoded. After 'A' (0x41) a blank gives 0x80 + 0x20 + 0x20 = 0xC0.
unsigned char ShortNameChecksum(const unsigned char* name) {
  unsigned sum = 0;
  for (int i = 0; i < 11; ++i) sum = (((sum & 1u) << 7) + (sum >> 1) + name[i]) & 0xFFu;
  return static_cast<unsigned char>(sum);
}

// Turns the blank-padded 8 and 3 byte fields into a dotted name: "FOO     TXT" becomes "FOO.TXT"
// with base_size 3. An extension of blanks adds no dot, and blanks inside a field are kept.
ShortName DecodeShortName(const unsigned char* entry) {
  ShortName name;
  auto field = [&](int start, int length) {
    int end = start + length;
    while (end > start && entry[end - 1] == ' ') --end;
    for (int i = start; i < end; ++i) {
      // A first byte of 0xE5 marks a deleted entry, so a name that really begins with that
      // character is stored with 0x05.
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

FatVolume::~FatVolume() = default;

std::shared_ptr<FatVolume> FatVolume::Open(const std::string& path, int partition) {
  std::shared_ptr<FatVolume> volume(new FatVolume());
  volume->file_ = VolumeFile(path);
  unsigned char sector[512];
  // Only tests that the file holds at least one sector; the contents are not used, since the
  // volume may start at another offset.
  if (!volume->ReadAt(0, sector, sizeof sector)) throw VolumeError("too short for a FAT volume");
  LoadVolumeIn(volume->file_, partition, IsFatPartitionType,
               [&](std::uint64_t offset, std::string& why, bool& cut_short) {
                 return volume->LoadBootSector(offset, why, cut_short);
               });
  return volume;
}

bool FatVolume::ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
  return file_.ReadAt(offset, into, size);
}

bool FatVolume::LoadBootSector(std::uint64_t offset, std::string& why, bool& cut_short) {
  cut_short = false;
  unsigned char sector[512];
  if (!ReadAt(offset, sector, sizeof sector)) {
    why = "truncated: no boot sector";
    return false;
  }
  const BootFields boot = DecodeBootSector(sector);
  // The FAT starts right after the reserved sectors: 32 of them at 512 bytes put it 16384 bytes
  // past the volume's start. The order counts, since OpenFat uses the type and cluster count that
  // TakeGeometry stores.
  if (!TakeGeometry(boot, offset, why, cut_short) ||
      !OpenFat(offset + std::uint64_t{boot.reserved} * boot.sector_bytes, boot.fsinfo_sector, why))
    return false;
  // Not a condition for opening: when the root cannot be read, the boot sector's label stays.
  ReadLabel();
  return true;
}

// Only decodes; TakeGeometry judges the values. Both layouts of the extended fields are taken,
// because the FAT type is known only once the clusters have been counted.
FatVolume::BootFields FatVolume::DecodeBootSector(const unsigned char* boot) {
  BootFields fields;
  fields.jump = boot[0] == 0xE9 || (boot[0] == 0xEB && boot[2] == 0x90);
  fields.sector_bytes = Le16(boot + 11);
  fields.per_cluster = boot[13];
  fields.reserved = Le16(boot + 14);
  fields.fats = boot[16];
  fields.root_entries = Le16(boot + 17);
  const std::uint32_t total16 = Le16(boot + 19);
  fields.media = boot[21];
  fields.fat16_size = Le16(boot + 22);
  // A 16-bit count of zero means that the 32-bit field holds it; the size of the FAT on the next
  // line works the same way.
  fields.total = total16 != 0 ? total16 : Le32(boot + 32);
  fields.fat_sectors = fields.fat16_size != 0 ? fields.fat16_size : Le32(boot + 36);
  fields.root_cluster = Le32(boot + 44);
  fields.fsinfo_sector = Le16(boot + 48);
  // The extended fields follow the FAT32 fields on FAT32, the common ones elsewhere.
  for (const int at : {36, 64}) {
    const unsigned char* extended = boot + at;
    Extended& into = at == 36 ? fields.small : fields.large;
    into.present = extended[2] == 0x29;
    into.serial = Le32(extended + 3);
    into.label = StoredLabel(extended + 7);
  }
  return fields;
}

// Members are assigned only after the last check, so a refused boot sector leaves the earlier
// geometry untouched.
bool FatVolume::TakeGeometry(const BootFields& boot, std::uint64_t offset, std::string& why,
                             bool& cut_short) {
  const std::uint32_t sector_bytes = boot.sector_bytes;
  if (!boot.jump ||
      (sector_bytes != 512 && sector_bytes != 1024 && sector_bytes != 2048 &&
       sector_bytes != 4096) ||
      !PowerOfTwo(boot.per_cluster) || boot.reserved == 0 || boot.fats == 0 ||
      boot.fat_sectors == 0 || boot.total == 0 || (boot.media != 0xF0 && boot.media < 0xF8)) {
    why = "no FAT boot sector";
    return false;
  }
  // Rounded up to whole sectors. With 512-byte sectors, 224 entries take 14; with 1 reserved
  // sector and two FATs of 9, the data starts at sector 33, and a total of 2880 with one sector
  // per cluster leaves 2847 clusters.
  const std::uint64_t root_sectors =
      (std::uint64_t{boot.root_entries} * 32 + sector_bytes - 1) / sector_bytes;
  const std::uint64_t fats_end = boot.reserved + std::uint64_t{boot.fats} * boot.fat_sectors;
  const std::uint64_t first_data = fats_end + root_sectors;
  // Also keeps the subtraction below from wrapping.
  if (first_data >= boot.total) {
    why = "no FAT boot sector";
    return false;
  }
  const std::uint64_t clusters = (boot.total - first_data) / boot.per_cluster;
  const FileSystem type = FatTypeOf(clusters);
  // FAT32 has no fixed root and no 16-bit FAT size, so both fields must be zero. The limit keeps
  // the highest cluster number, clusters + 1, at 0x0FFFFFF6 or less, just below the bad-cluster
  // mark.
  if (type == FileSystem::kFat32 &&
      (boot.root_entries != 0 || boot.fat16_size != 0 || clusters > 0x0FFFFFF5)) {
    why = "no FAT boot sector";
    return false;
  }
  const unsigned bits = type == FileSystem::kFat12 ? 12 : type == FileSystem::kFat16 ? 16 : 32;
  // The 2 covers the entries 0 and 1, which stand for no cluster. For 2847 clusters of FAT12 that
  // is 2849 * 12 = 34188 bits, and 9 sectors of 512 bytes offer 36864.
  if ((clusters + 2) * bits > std::uint64_t{boot.fat_sectors} * sector_bytes * 8) {
    why = "the FAT is too small for the volume";
    return false;
  }
  // The one failure that sets cut_short: the fields are plausible by now, and only the file is too
  // short for them.
  if (offset + std::uint64_t{boot.total} * sector_bytes > file_.size()) {
    why = "truncated: the volume is larger than the file";
    cut_short = true;
    return false;
  }
  const std::uint32_t root_cluster = type == FileSystem::kFat32 ? boot.root_cluster : 0;
  if (type == FileSystem::kFat32 && (root_cluster < 2 || root_cluster >= clusters + 2)) {
    why = "the root directory lies outside the volume";
    return false;
  }
  type_ = type;
  volume_offset_ = offset;
  sector_bytes_ = sector_bytes;
  cluster_bytes_ = boot.per_cluster * sector_bytes;
  cluster_count_ = static_cast<std::uint32_t>(clusters);
  volume_bytes_ = std::uint64_t{boot.total} * sector_bytes;
  root_offset_ = offset + fats_end * sector_bytes;
  root_entries_ = boot.root_entries;
  root_cluster_ = root_cluster;
  data_offset_ = offset + first_data * sector_bytes;
  const Extended& extended = type == FileSystem::kFat32 ? boot.large : boot.small;
  if (extended.present) {
    serial_ = extended.serial;
    // "NO NAME" is the customary filler for a volume without a label.
    label_ = extended.label == "NO NAME" ? std::string() : extended.label;
  }
  return true;
}

bool FatVolume::OpenFat(std::uint64_t fat_offset, std::uint32_t fsinfo_sector, std::string& why) {
  fat_ = FatTable(file_.fd(), fat_offset, type_, cluster_count_);
  // An earlier count belongs to the table just replaced.
  counted_ = false;
  if (!fat_.Readable()) {
    why = "truncated: the FAT cannot be read";
    return false;
  }
  // FSInfo: a sector among the reserved ones, signed at its start, middle and end.
  fsinfo_free_ = 0xFFFFFFFF;
  unsigned char info[512];
  const std::uint64_t reserved_bytes = fat_offset - volume_offset_;
  // The sector must lie wholly before the FAT. A free count above the number of clusters is
  // ignored, which also covers the stored value 0xFFFFFFFF for "unknown"; fsinfo_free_ then keeps
  // that value and free_clusters counts instead.
  if (type_ == FileSystem::kFat32 && fsinfo_sector != 0 &&
      std::uint64_t{fsinfo_sector} * sector_bytes_ + sizeof info <= reserved_bytes &&
      ReadAt(volume_offset_ + std::uint64_t{fsinfo_sector} * sector_bytes_, info, sizeof info) &&
      Le32(info) == 0x41615252 && Le32(info + 484) == 0x61417272 &&
      Le32(info + 508) == 0xAA550000 && Le32(info + 488) <= cluster_count_)
    fsinfo_free_ = Le32(info + 488);
  return true;
}

// The FSInfo figure is returned without comparing it to the FAT, so it can differ from what
// CountClusters finds. It is set while opening, which is why it is read without the lock.
std::uint32_t FatVolume::free_clusters() const {
  if (fsinfo_free_ != 0xFFFFFFFF) return fsinfo_free_;
  const std::lock_guard<std::mutex> lock(mutex_);
  return CountLocked().free;
}

FatCounts FatVolume::CountClusters() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return CountLocked();
}

// The caller holds mutex_. The pass over the whole FAT is made once and its result kept.
FatCounts FatVolume::CountLocked() const {
  if (!counted_) {
    counts_ = fat_.Count();
    counted_ = true;
  }
  return counts_;
}

std::uint64_t FatVolume::chain_steps() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return chain_steps_;
}

std::size_t FatVolume::fat_cache_bytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return fat_.cache_bytes();
}

std::uint64_t FatVolume::fat_bytes_read() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return fat_.bytes_read();
}

std::uint32_t FatVolume::Next(std::uint32_t cluster) const {
  return fat_.Next(cluster);
}

// length counts the whole chain, while clusters takes at most the first keep numbers, so a caller
// can measure a chain without storing it. A first cluster at or above EndMark() succeeds with
// length 0. On failure both hold what was gathered up to the bad link.
bool FatVolume::Chain(std::uint32_t first, std::size_t keep, std::vector<std::uint32_t>& clusters,
                      std::uint64_t& length) const {
  clusters.clear();
  length = 0;
  LoopWatch watch;
  for (std::uint32_t cluster = first; cluster < EndMark(); cluster = Next(cluster)) {
    // Refuses free entries (0), unreadable ones (1) and numbers past the volume before they are
    // looked up. Without the watch, a chain that loops back would never reach the end mark.
    if (cluster < 2 || cluster >= cluster_count_ + 2 || !watch.Passes(cluster)) return false;
    if (clusters.size() < keep) clusters.push_back(cluster);
    ++length;
    ++chain_steps_;
  }
  return true;
}

// Every value from this one up ends a chain, so callers compare with less-than, not equality.
std::uint32_t FatVolume::EndMark() const {
  return type_ == FileSystem::kFat12 ? 0xFF8 : type_ == FileSystem::kFat16 ? 0xFFF8 : 0x0FFFFFF8;
}

bool FatVolume::ChainLength(std::uint32_t first, std::uint32_t& length) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Made on first use, so a volume whose chains are never measured does not pay for the marks.
  if (!followed_) followed_ = std::make_unique<FollowedChains>(cluster_count_, EndMark());
  if (followed_->Ready()) {
    return followed_->Length(
        first, [this](std::uint32_t cluster) { return Next(cluster); }, length, chain_steps_);
  }
  // Without usable marks the chain is walked in full, keeping no cluster numbers; length is left
  // alone when the walk fails.
  std::vector<std::uint32_t> none;
  std::uint64_t clusters = 0;
  if (!Chain(first, 0, none, clusters)) return false;
  length = static_cast<std::uint32_t>(clusters);
  return true;
}

// Runs of neighbouring clusters are read with one call each.
bool FatVolume::ReadClusters(const std::vector<std::uint32_t>& clusters, std::string& bytes) const {
  bytes.resize(clusters.size() * std::size_t{cluster_bytes_});
  std::size_t i = 0;
  while (i < clusters.size()) {
    // Clusters 5, 6, 7, 10 make a run of three and a run of one, so two reads.
    std::size_t run = 1;
    while (i + run < clusters.size() && clusters[i + run] == clusters[i] + run) ++run;
    // The data area begins with cluster 2, so cluster 5 lies three clusters into it. Numbers below
    // 2 would wrap; Chain has already refused them.
    const std::uint64_t offset = data_offset_ + std::uint64_t{clusters[i] - 2} * cluster_bytes_;
    if (!ReadAt(offset, bytes.data() + i * cluster_bytes_, run * cluster_bytes_)) return false;
    i += run;
  }
  return true;
}

// A directory's clusters, refused when they hold more than a directory can.
bool FatVolume::ReadDirectoryClusters(std::uint32_t first, std::string& bytes) const {
  std::vector<std::uint32_t> clusters;
  std::uint64_t length = 0;
  // With 4096-byte clusters this is 512. Keeping at most one more bounds the memory for a damaged
  // chain, while length still tells its full extent.
  const std::size_t largest = kLargestDirectory / cluster_bytes_;
  return Chain(first, largest + 1, clusters, length) && length > 0 && length <= largest &&
         ReadClusters(clusters, bytes);
}

FatEntry FatVolume::Root() const {
  FatEntry root;
  root.attributes = kFatDirectory;
  return root;
}

bool FatVolume::ReadDirectory(const FatEntry& directory, std::vector<FatEntry>& entries) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  entries.clear();
  std::string bytes;
  // On FAT12 and FAT16 the root is a fixed area before the data and has no chain.
  const bool fixed_root = directory.cluster == 0 && type_ != FileSystem::kFat32;
  if (fixed_root) {
    bytes.resize(std::size_t{root_entries_} * kEntryBytes);
    if (!ReadAt(root_offset_, bytes.data(), bytes.size())) return false;
  } else {
    // Cluster 0 names the root on FAT32 too, as in the ".." entry of a directory directly below
    // it.
    const std::uint32_t first = directory.cluster == 0 ? root_cluster_ : directory.cluster;
    if (!ReadDirectoryClusters(first, bytes)) return false;
  }
  LongNameCollector long_names;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
    const unsigned char* raw = data + at;
    // A zero first byte ends the directory; whatever follows is leftover data.
    if (raw[0] == 0x00) break;
    if (raw[0] == 0xE5) {
      // A deleted entry in between breaks the link from a long name to the short entry after it.
      long_names.Reset();
      continue;
    }
    // Tested before the volume label, because the long-name attribute includes the label bit.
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
    entry.case_flags = raw[12];
    entry.time = static_cast<std::uint16_t>(Le16(raw + 22));
    entry.date = static_cast<std::uint16_t>(Le16(raw + 24));
    // The bytes at 20 hold the upper half of the cluster number on FAT32 only; elsewhere they are
    // left out.
    entry.cluster = Le16(raw + 26) | (type_ == FileSystem::kFat32 ? Le16(raw + 20) << 16 : 0);
    // Directories get size 0 whatever is stored; their extent comes from the chain.
    entry.size = entry.IsDirectory() ? 0 : Le32(raw + 28);
    entries.push_back(std::move(entry));
  }
  return true;
}

bool FatVolume::ReadFile(const FatEntry& file, std::string& bytes) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  bytes.clear();
  // An empty file owns no clusters, so its first cluster is not followed.
  if (file.size == 0) return true;
  // The clusters past those the size needs are followed, not read.
  std::vector<std::uint32_t> clusters;
  std::uint64_t length = 0;
  // Rounded up: 5000 bytes in clusters of 2048 need 3.
  const std::size_t needed = (std::size_t{file.size} + cluster_bytes_ - 1) / cluster_bytes_;
  // The chain must be sound to its end and long enough for the size, even though only the needed
  // part is read.
  if (!Chain(file.cluster, needed, clusters, length) || length * cluster_bytes_ < file.size ||
      !ReadClusters(clusters, bytes))
    return false;
  // Cuts off the slack of the last cluster, here from 6144 bytes to 5000.
  bytes.resize(file.size);
  return true;
}

// DOS takes the label from the root's volume label entry; the boot sector's is a copy.
void FatVolume::ReadLabel() {
  std::string bytes;
  if (type_ != FileSystem::kFat32) {
    bytes.resize(std::size_t{root_entries_} * kEntryBytes);
    if (!ReadAt(root_offset_, bytes.data(), bytes.size())) return;
  } else {
    std::vector<std::uint32_t> clusters;
    std::uint64_t length = 0;
    // A root longer than the limit is not refused here, unlike in ReadDirectory; just its first
    // part is searched.
    if (!Chain(root_cluster_, kLargestDirectory / cluster_bytes_, clusters, length) ||
        !ReadClusters(clusters, bytes))
      return;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
    const unsigned char* raw = data + at;
    if (raw[0] == 0x00) return;
    // Long-name entries carry the label bit as well, so they have to be ruled out separately.
    if (raw[0] == 0xE5 || (raw[11] & 0x3F) == kFatLongName || (raw[11] & kFatVolumeLabel) == 0)
      continue;
    // Replaces the boot sector's label. The first label entry wins, and its name and times are
    // kept in label_entry_.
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
