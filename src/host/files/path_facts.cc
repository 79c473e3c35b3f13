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

#include "host/posix/absolute_path.h"
#include "host/posix/read_exactly.h"
#include "host/posix/unique_fd.h"

namespace host {
namespace {

constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;

// The first line of a file in /sys, empty when there is none.
std::string SysLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

void AddMount(PathFacts& facts, const std::string& path, dev_t device) {
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0) return;
  const long type = static_cast<long>(info.f_type);
  if (type != kMsdosMagic && type != kExfatMagic) return;
  facts.mount_fs = type == kMsdosMagic ? "fat" : "exfat";
  facts.mount_cluster = static_cast<std::uint64_t>(info.f_bsize);
  facts.mount_clusters = static_cast<std::uint64_t>(info.f_blocks);
  const std::string block =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  const std::string sectors = SysLine(block + "/size");
  if (!sectors.empty()) facts.mount_bytes = std::strtoull(sectors.c_str(), nullptr, 10) * 512;
  std::ifstream uevent(block + "/uevent");
  for (std::string line; std::getline(uevent, line);) {
    if (line.starts_with("DEVNAME=")) facts.mount_device = "/dev/" + line.substr(8);
  }
}

bool IsExfatBoot(const unsigned char* sector) {
  return std::memcmp(sector + 3, "EXFAT   ", 8) == 0;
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
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  std::array<unsigned char, 512> sector{};
  if (!ReadExactly(fd.get(), 0, sector.data(), sector.size())) return false;
  if (partition == 0 && IsExfatBoot(sector.data())) return true;
  if (sector[510] != 0x55 || sector[511] != 0xAA) return false;
  for (int slot = 1; slot <= 4; ++slot) {
    if (partition != 0 && slot != partition) continue;
    const unsigned char* entry = sector.data() + 446 + 16 * (slot - 1);
    std::uint64_t first = 0;
    for (int i = 11; i >= 8; --i) first = first << 8 | entry[i];
    if (entry[4] == 0 || first == 0) continue;
    std::array<unsigned char, 512> boot{};
    if (ReadExactly(fd.get(), first * 512, boot.data(), boot.size()) && IsExfatBoot(boot.data()))
      return true;
  }
  return false;
}

}  // namespace host
