// The facts of a path from stat, statfs and the kernel's block device table in /sys.
#include "host/files/path_facts.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host/exfat/boot_region.h"
#include "host/exfat/exfat_volume.h"
#include "host/fat/fat_volume.h"
#include "host/posix/absolute_path.h"
#include "host/posix/unique_fd.h"
#include "host/volume/partition_table.h"

namespace host {
namespace {

constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kFuseMagic = 0x65735546;  // fuseblk too: exfat-fuse, ntfs-3g, ...

// The first line of a file in /sys, empty when there is none.
std::string SysLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// The device behind a mount of a block file system: its node in /dev and its capacity.
void AddDevice(PathFacts& facts, dev_t device) {
  const std::string block =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  const std::string sectors = SysLine(block + "/size");
  if (!sectors.empty()) facts.mount_bytes = std::strtoull(sectors.c_str(), nullptr, 10) * 512;
  std::ifstream uevent(block + "/uevent");
  for (std::string line; std::getline(uevent, line);) {
    if (line.starts_with("DEVNAME=")) facts.mount_device = "/dev/" + line.substr(8);
  }
}

// A FUSE mount says nothing of its volume: the device behind it is read, where it can be,
// and a FAT or exFAT volume there gives the file system and its clusters.
void AddFuseVolume(PathFacts& facts, dev_t device) {
  PathFacts found;
  AddDevice(found, device);
  if (found.mount_device.empty()) return;
  try {
    const auto fat = FatVolume::Open(found.mount_device);
    found.mount_fs = "fat";
    found.mount_cluster = fat->cluster_bytes();
    found.mount_clusters = fat->total_clusters();
  } catch (const VolumeError&) {
    try {
      const auto exfat = ExfatVolume::Open(found.mount_device);
      found.mount_fs = "exfat";
      found.mount_cluster = exfat->cluster_bytes();
      found.mount_clusters = exfat->total_clusters();
    } catch (const VolumeError&) {
      return;
    }
  }
  facts.mount_fs = found.mount_fs;
  facts.mount_cluster = found.mount_cluster;
  facts.mount_clusters = found.mount_clusters;
  facts.mount_device = found.mount_device;
  facts.mount_bytes = found.mount_bytes;
}

void AddMount(PathFacts& facts, const std::string& path, dev_t device) {
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return;
  const long type = static_cast<long>(info.f_type);
  if (type == kFuseMagic) return AddFuseVolume(facts, device);
  if (type != kMsdosMagic && type != kExfatMagic) return;
  facts.mount_fs = type == kMsdosMagic ? "fat" : "exfat";
  facts.mount_cluster = static_cast<std::uint64_t>(info.f_bsize);
  facts.mount_clusters = static_cast<std::uint64_t>(info.f_blocks);
  AddDevice(facts, device);
}

}  // namespace

PathFacts LookAt(const std::string& path) {
  PathFacts facts;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    facts.why = std::strerror(errno);
    return facts;
  }
  facts.absolute = AbsolutePath(path);
  if (S_ISDIR(info.st_mode)) {
    facts.kind = PathKind::kFolder;
  } else if (S_ISREG(info.st_mode)) {
    facts.kind = PathKind::kFile;
    facts.bytes = static_cast<std::uint64_t>(info.st_size);
  } else if (S_ISBLK(info.st_mode)) {
    facts.kind = PathKind::kBlockDevice;
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::uint64_t bytes = 0;
    if (fd.get() >= 0 && ioctl(fd.get(), BLKGETSIZE64, &bytes) == 0) {
      facts.bytes = bytes;
    } else {
      const std::string sectors = SysLine("/sys/dev/block/" + std::to_string(major(info.st_rdev)) +
                                          ":" + std::to_string(minor(info.st_rdev)) + "/size");
      facts.bytes = std::strtoull(sectors.c_str(), nullptr, 10) * 512;
    }
    return facts;
  } else {
    facts.kind = PathKind::kOther;
    return facts;
  }
  AddMount(facts, path, info.st_dev);
  return facts;
}

bool HoldsExfat(const std::string& path, int partition) {
  try {
    const VolumeFile file(path);
    LoadVolumeIn(file, partition, IsExfatPartitionType,
                 [&](std::uint64_t offset, std::string&, bool&) {
                   unsigned char boot[512];
                   return file.ReadAt(offset, boot, sizeof boot) && IsExfatBootSector(boot);
                 });
    return true;
  } catch (const VolumeError&) {
    return false;
  }
}

}  // namespace host
