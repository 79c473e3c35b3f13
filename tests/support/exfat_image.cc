// exFAT images made by exfatprogs and filled through exfat-fuse, and crafted ones.
#include "support/exfat_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/fat_image.h"

namespace test_support {
// Provides exFAT volumes for tests in two ways. MakeExfat formats an image file with mkfs.exfat,
// and ExfatMount attaches an image to a loop device and mounts it so that files can be put in by
// ordinary writes. CraftedExfat instead builds the volume byte by byte in memory: its constructor
// lays down the boot sector, the FAT, the bitmap, the up-case table and the root, Folder and File
// add clusters and entries, and Write adds the boot checksum and saves the image. An entry set
// changed by hand needs Reseal before Write.
bool ExfatToolsAvailable() {
  return HaveTool("mkfs.exfat");
}

void MakeExfat(const std::string& path, std::uint64_t bytes, std::uint64_t cluster_bytes,
               const std::string& label, unsigned sector_bytes) {
  int status = 0;
  Shell(std::string(kWithSbin) + "truncate -s " + std::to_string(bytes) + " " + ShellQuoted(path),
        &status);
  if (status != 0) throw std::runtime_error("truncate failed: " + path);
  std::string target = path;
  // An image file carries no sector size of its own, so a loop device with the wanted size stands
  // in front of it for mkfs.exfat.
  if (sector_bytes != 512) {
    const std::string device = Shell(std::string(kWithSbin) + "losetup -f --show -b " +
                                         std::to_string(sector_bytes) + " " + ShellQuoted(path),
                                     &status);
    if (status != 0 || device.empty()) throw std::runtime_error("losetup failed on " + path);
    target = device.substr(0, device.find('\n'));
  }
  std::string command = std::string(kWithSbin) + "mkfs.exfat";
  // The size is passed in KiB: 32,768 becomes "-c 32K". With 0 the choice is left to mkfs.exfat.
  if (cluster_bytes != 0) command += " -c " + std::to_string(cluster_bytes / 1024) + "K";
  if (!label.empty()) command += " -L " + ShellQuoted(label);
  command += " " + ShellQuoted(target) + " >/dev/null 2>&1";
  Shell(command, &status);
  // Detached before the status is checked, so a failed format leaves no loop device behind; status
  // still holds the result of mkfs.exfat.
  if (target != path) Shell(std::string(kWithSbin) + "losetup -d " + ShellQuoted(target));
  if (status != 0) throw std::runtime_error("mkfs.exfat failed: " + command);
}

// Takes the number after "name:" in what dump.exfat prints. The name becomes part of a sed
// pattern, so special characters in it act as such. No matching line gives nullopt; of several,
// the first counts.
std::optional<std::uint64_t> ExfatDumpFigure(const std::string& image, const std::string& name) {
  const std::string figure =
      Shell(std::string(kWithSbin) + "dump.exfat " + ShellQuoted(image) + " 2>/dev/null | sed -n " +
            ShellQuoted("s/.*" + name + ":[[:space:]]*\\([0-9][0-9]*\\).*/\\1/p"));
  if (figure.empty()) return std::nullopt;
  return std::stoull(figure);
}

std::optional<std::uint64_t> ExfatFreeClusters(const std::string& image) {
  return ExfatDumpFigure(image, "Free Clusters");
}

// Gives the reason why no image can be mounted here, or an empty string when the requirements
// checked are met.
std::string ExfatMount::Unavailable() {
  if (geteuid() != 0) return "mounting an exFAT image needs root";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "this machine has no /dev/fuse";
  if (access("/dev/loop-control", R_OK | W_OK) != 0) return "this machine has no loop devices";
  if (!HaveTool("mount.exfat-fuse") || !HaveTool("losetup"))
    return "exfat-fuse or losetup is not installed";
  return "";
}

namespace {

// The full path of a program of PATH, /usr/sbin or /sbin; empty when there is none.
std::string ToolPath(const std::string& name) {
  const std::string found = Shell(std::string(kWithSbin) + "command -v " + ShellQuoted(name));
  return found.substr(0, found.find('\n'));
}

// The path must be written just as the mount table has it; the table writes a space as an octal
// escape, so a path with spaces is not found.
bool IsMountPoint(const std::string& path) {
  std::ifstream mounts("/proc/self/mounts");
  std::string device;
  std::string point;
  std::string rest;
  while (mounts >> device >> point && std::getline(mounts, rest)) {
    if (point == path) return true;
  }
  return false;
}

}  // namespace

// A failure does not throw: path_ stays empty unless the mount has really appeared.
ExfatMount::ExfatMount(const std::string& image, unsigned sector_bytes) : tree_("exfat") {
  int status = 0;
  const std::string loop =
      Shell(std::string(kWithSbin) + "losetup -f --show -b " + std::to_string(sector_bytes) + " " +
                ShellQuoted(image) + " 2>/dev/null",
            &status);
  if (status != 0 || loop.empty()) return;
  loop_ = loop.substr(0, loop.find('\n'));
  const std::string folder = tree_.Path("mount");
  std::filesystem::create_directory(folder);
  ChildOptions options;
  // The full path is needed because the child is looked up on the test's own PATH, which may lack
  // the sbin folders. The -d option keeps the driver in the foreground, so fuse_ is the driver
  // process itself.
  options.argv = {ToolPath("mount.exfat-fuse"), "-d", loop_, folder};
  fuse_ =
      std::make_unique<BackgroundChild>(options, tree_.Path("fuse.out"), tree_.Path("fuse.err"));
  // Up to 500 waits of 10 ms, about five seconds.
  for (int tries = 0; tries < 500 && !IsMountPoint(folder); ++tries) usleep(10000);
  if (IsMountPoint(folder)) path_ = folder;
}

// The order matters: unmounting lets the driver finish and exit, Wait sees it gone, and only then
// is the loop device free to be detached. Each member is emptied on the way, so the destructor can
// call this again after a test has.
void ExfatMount::Release() {
  if (!path_.empty()) Shell("umount " + ShellQuoted(path_) + " 2>/dev/null");
  path_.clear();
  if (fuse_) fuse_->Wait();
  fuse_.reset();
  if (!loop_.empty()) Shell(std::string(kWithSbin) + "losetup -d " + ShellQuoted(loop_));
  loop_.clear();
}

ExfatMount::~ExfatMount() {
  Release();
}

void ExfatMount::Put(const std::string& relative, const std::string& bytes) const {
  const std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

CraftedExfat::CraftedExfat(unsigned cluster_shift, std::uint32_t clusters)
    : cluster_shift_(cluster_shift), clusters_(clusters) {
  // Four bytes for each cluster and for the two reserved entries, rounded up to sectors: 1,000
  // clusters need 4,008 bytes, so 8 sectors.
  fat_sectors_ = static_cast<std::uint32_t>(((clusters + 2) * 4 + 511) / 512);
  const std::uint32_t per_cluster = 1u << cluster_shift;
  // The heap follows the two boot regions of 12 sectors and the FAT, rounded up to a whole
  // cluster: with 8 FAT sectors and 8 sectors per cluster, (24 + 8 + 7) / 8 * 8 = 32.
  heap_sector_ = (24 + fat_sectors_ + per_cluster - 1) / per_cluster * per_cluster;
  const std::uint64_t sectors = heap_sector_ + std::uint64_t{clusters} * per_cluster;
  volume_bytes_ = sectors * 512;
  // Only the part up to the end of the root is held in memory; Write brings the file to its full
  // size.
  Ensure(ClusterOffset(kRoot + 1));
  const unsigned char jump[] = {0xEB, 0x76, 0x90};
  std::memcpy(bytes.data(), jump, 3);
  std::memcpy(bytes.data() + 3, "EXFAT   ", 8);
  Put64(72, sectors);
  Put32(80, 24);
  Put32(84, fat_sectors_);
  Put32(88, heap_sector_);
  Put32(92, clusters);
  Put32(96, kRoot);
  Put32(100, 0x1234ABCD);
  Put16(104, 0x0100);
  // Sizes are stored as powers of two: 9 means sectors of 512 bytes, and a cluster_shift of 3
  // means 8 sectors per cluster.
  bytes[108] = 9;
  bytes[109] = static_cast<char>(cluster_shift);
  bytes[110] = 1;
  bytes[111] = static_cast<char>(0x80);
  bytes[510] = 0x55;
  bytes[511] = static_cast<char>(0xAA);
  for (std::size_t sector = 1; sector <= 8; ++sector) Put32(sector * 512 + 508, 0xAA550000);
  SetFat(0, 0xFFFFFFF8);
  SetFat(1, 0xFFFFFFFF);
  // The up-case table: the first 128 characters, a-z as their capitals.
  std::string table;
  // Each character takes two bytes, low byte first, so the table has 256 bytes.
  for (unsigned c = 0; c < 128; ++c) {
    const unsigned upper = c >= 'a' && c <= 'z' ? c - 32 : c;
    table += static_cast<char>(upper & 0xFF);
    table += static_cast<char>(upper >> 8);
  }
  std::memcpy(bytes.data() + ClusterOffset(3), table.data(), table.size());
  std::uint32_t sum = 0;
  // The checksum turns the sum right by one bit and adds the next byte. The cast keeps bytes above
  // 127 from being added as negative numbers.
  for (const char c : table)
    sum = ((sum & 1u) != 0 ? 0x80000000u : 0u) + (sum >> 1) + static_cast<unsigned char>(c);
  // The bitmap in cluster 2, the table in cluster 3 and the root are chains of one cluster each.
  // The bitmap must therefore fit into one cluster: 4,096 bytes serve 32,768 clusters.
  for (std::uint32_t c = 2; c <= kRoot; ++c) {
    SetFat(c, 0xFFFFFFFF);
    SetBit(c, true);
  }
  const std::size_t root = static_cast<std::size_t>(ClusterOffset(kRoot));
  bytes[root] = static_cast<char>(0x83);  // the label
  bytes[root + 1] = 7;
  for (std::size_t i = 0; i < 7; ++i) bytes[root + 2 + 2 * i] = "CRAFTED"[i];
  bytes[root + 32] = static_cast<char>(0x81);  // the bitmap
  Put32(root + 32 + 20, 2);
  Put64(root + 32 + 24, (clusters + 7) / 8);
  bytes[root + 64] = static_cast<char>(0x82);  // the up-case table
  Put32(root + 64 + 4, sum);
  Put32(root + 64 + 20, 3);
  Put64(root + 64 + 24, table.size());
  // The label, bitmap and table entries are in place, so the next entry goes to byte 96 of the
  // root.
  used_entries_[kRoot] = 3;
}

// Clusters are numbered from 2, so smaller numbers are not allowed. With the heap at sector 32 and
// clusters of 4,096 bytes, cluster 4 begins at 16,384 + 8,192 = 24,576.
std::uint64_t CraftedExfat::ClusterOffset(std::uint32_t cluster) const {
  return std::uint64_t{heap_sector_} * 512 + std::uint64_t{cluster - 2} * cluster_bytes();
}

// Only grows, and fills with zeros, which is what unused directory entries must hold. Growing may
// move the data, so places in it are kept as offsets rather than pointers.
void CraftedExfat::Ensure(std::uint64_t size) {
  if (bytes.size() < size) bytes.resize(static_cast<std::size_t>(size), '\0');
}

// Writes the low byte first whatever the host's byte order. The place must already exist, as
// nothing here grows the buffer.
void CraftedExfat::Put16(std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 2; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void CraftedExfat::Put32(std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void CraftedExfat::Put64(std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The FAT begins at sector 24, so the entry of cluster 5 is at 12,288 + 20.
void CraftedExfat::SetFat(std::uint32_t cluster, std::uint32_t value) {
  Put32(24 * 512 + std::size_t{cluster} * 4, value);
}

// Bit 0 of the first byte stands for cluster 2; cluster 11 is bit 1 of the second byte.
void CraftedExfat::SetBit(std::uint32_t cluster, bool in_use) {
  const std::size_t at = static_cast<std::size_t>(ClusterOffset(2)) + (cluster - 2) / 8;
  const auto bit = static_cast<unsigned char>(1u << ((cluster - 2) % 8));
  auto byte = static_cast<unsigned char>(bytes[at]);
  bytes[at] = static_cast<char>(in_use ? byte | bit : byte & ~bit);
}

// Hands out a run of neighbouring clusters and does not take any back. The last valid number is
// clusters_ + 1. Marking the bitmap and the FAT is left to the caller.
std::uint32_t CraftedExfat::Allocate(std::uint64_t count) {
  const std::uint32_t first = next_free_;
  if (first + count > clusters_ + 2) throw std::runtime_error("the crafted volume is full");
  next_free_ += static_cast<std::uint32_t>(count);
  return first;
}

// Gives the offset of the folder's next free entry and counts it as used. A folder's clusters lie
// side by side, so the offset needs no walk through the FAT. A cluster of 4,096 bytes holds 128
// entries.
std::size_t CraftedExfat::NextEntry(std::uint32_t folder) {
  std::size_t& used = used_entries_[folder];
  const std::uint32_t clusters = folder_clusters_.contains(folder) ? folder_clusters_[folder] : 1;
  if ((used + 1) * 32 > clusters * cluster_bytes())
    throw std::runtime_error("the crafted folder is full");
  Ensure(ClusterOffset(folder + clusters));
  return static_cast<std::size_t>(ClusterOffset(folder)) + 32 * used++;
}

std::uint32_t CraftedExfat::Folder(std::uint32_t parent, const std::string& name,
                                   std::uint32_t clusters) {
  const std::uint32_t first = Allocate(clusters);
  Ensure(ClusterOffset(first + clusters));
  for (std::uint32_t c = first; c < first + clusters; ++c) {
    // Three clusters from 10 on are chained 10 to 11, 11 to 12, and 12 to the end mark.
    SetFat(c, c + 1 == first + clusters ? 0xFFFFFFFF : c + 1);
    SetBit(c, true);
  }
  folder_clusters_[first] = clusters;
  Set(parent, name, 0x10, first, clusters * cluster_bytes(), false);
  return first;
}

std::size_t CraftedExfat::File(std::uint32_t parent, const std::string& name, std::uint64_t size,
                               bool contiguous, std::uint16_t attributes) {
  // With clusters of 4,096 bytes, 5,000 bytes need two, the second holding 904. An empty file gets
  // none, and its first cluster is 0.
  const std::uint64_t count = (size + cluster_bytes() - 1) / cluster_bytes();
  const std::uint32_t first = count == 0 ? 0 : Allocate(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto cluster = static_cast<std::uint32_t>(first + i);
    SetBit(cluster, true);
    // A contiguous file gets no chain: its stream entry carries a flag telling readers to leave
    // the FAT aside.
    if (!contiguous) SetFat(cluster, i + 1 == count ? 0xFFFFFFFF : cluster + 1);
    const auto part = static_cast<std::size_t>(
        std::min<std::uint64_t>(cluster_bytes(), size - i * cluster_bytes()));
    // Clusters starting at 1 MiB or later are marked in use but not filled, so a huge file costs
    // little memory.
    if (i * cluster_bytes() >= (1u << 20)) continue;
    Ensure(ClusterOffset(cluster) + part);
    // The letter follows from the cluster number, so neighbouring clusters differ: cluster 30 is
    // filled with 'e'.
    std::memset(bytes.data() + ClusterOffset(cluster), 'a' + static_cast<int>(cluster % 26), part);
  }
  return Set(parent, name, attributes, first, size, contiguous);
}

// Writes a file entry, a stream entry and the name entries one after the other, and returns the
// offset of the first, which FirstCluster and Reseal take.
std::size_t CraftedExfat::Set(std::uint32_t parent, const std::string& name,
                              std::uint16_t attributes, std::uint32_t first, std::uint64_t size,
                              bool contiguous, std::uint32_t stamp, std::uint8_t ten_ms,
                              std::uint8_t utc_offset) {
  // Each name entry holds 15 characters, so a name of 16 needs two.
  const std::size_t name_entries = (name.size() + 14) / 15;
  const std::size_t file = NextEntry(parent);
  const std::size_t stream = NextEntry(parent);
  bytes[file] = static_cast<char>(0x85);
  bytes[file + 1] = static_cast<char>(1 + name_entries);
  Put16(file + 4, attributes);
  for (const std::size_t at : {file + 8, file + 12, file + 16}) Put32(at, stamp);
  bytes[file + 20] = bytes[file + 21] = static_cast<char>(ten_ms);
  bytes[file + 22] = bytes[file + 23] = bytes[file + 24] = static_cast<char>(utc_offset);
  bytes[stream] = static_cast<char>(0xC0);
  bytes[stream + 1] = static_cast<char>(0x01 | (contiguous ? 0x02 : 0));
  bytes[stream + 3] = static_cast<char>(name.size());
  // The length of the valid data and the length of the whole data are given the same size.
  Put64(stream + 8, size);
  Put32(stream + 20, first);
  Put64(stream + 24, size);
  // The names are ASCII: the hash of their capitals, low byte then the high one (0).
  std::uint32_t hash = 0;
  for (const char c : name) {
    const unsigned upper =
        c >= 'a' && c <= 'z' ? static_cast<unsigned>(c) - 32 : static_cast<unsigned char>(c);
    // Each character enters the hash as two bytes, and the high one still turns the sum although
    // it adds 0.
    for (const unsigned byte : {upper, 0u})
      hash = (((hash & 1u) != 0 ? 0x8000u : 0u) + (hash >> 1) + byte) & 0xFFFFu;
  }
  Put16(stream + 4, hash);
  for (std::size_t i = 0; i < name_entries; ++i) {
    const std::size_t part = NextEntry(parent);
    bytes[part] = static_cast<char>(0xC1);
    for (std::size_t k = 0; k < 15 && i * 15 + k < name.size(); ++k)
      bytes[part + 2 + 2 * k] = name[i * 15 + k];
  }
  // The checksum covers the name entries too, so it comes last.
  Reseal(file);
  return file;
}

std::uint32_t CraftedExfat::FirstCluster(std::size_t set) const {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(bytes[set + 32 + 20 + i])} << (8 * i);
  return value;
}

// Must follow any change to a set. The count in the second byte gives the length: 2 means three
// entries, 96 bytes. Bytes 2 and 3 hold the checksum itself and are left out.
void CraftedExfat::Reseal(std::size_t set) {
  const std::size_t entries = 1 + static_cast<unsigned char>(bytes[set + 1]);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < entries * 32; ++i) {
    if (i == 2 || i == 3) continue;
    sum = (((sum & 1u) != 0 ? 0x8000u : 0u) + (sum >> 1) +
           static_cast<unsigned char>(bytes[set + i])) &
          0xFFFFu;
  }
  Put16(set + 2, sum);
}

void CraftedExfat::Seal() {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 11 * 512; ++i) {
    // These bytes hold the volume flags and the percentage in use, which may change without a new
    // checksum.
    if (i == 106 || i == 107 || i == 112) continue;
    sum = ((sum & 1u) != 0 ? 0x80000000u : 0u) + (sum >> 1) + static_cast<unsigned char>(bytes[i]);
  }
  // The twelfth sector repeats the sum 128 times. The copy after it must come last, so that the
  // backup region gets the finished checksum.
  for (std::size_t at = 11 * 512; at < 12 * 512; at += 4) Put32(at, sum);
  std::memcpy(bytes.data() + 12 * 512, bytes.data(), 12 * 512);
}

std::string CraftedExfat::Write(const TempTree& tree, const std::string& name) {
  Seal();
  tree.Put(name, bytes);
  const std::string path = tree.Path(name);
  // Extends the file to the size the boot sector states; the added part reads as zeros.
  if (truncate(path.c_str(), static_cast<off_t>(volume_bytes_)) != 0)
    throw std::runtime_error("cannot size " + path);
  return path;
}

}  // namespace test_support
