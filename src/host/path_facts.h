// What a Linux path is, for a comparison of cluster sizes: its kind and size, the file
// system that holds it and, when that is a FAT or exFAT mount, its device and cluster size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

enum class PathKind { kMissing, kFolder, kFile, kBlockDevice, kOther };

struct PathFacts {
  PathKind kind = PathKind::kMissing;
  std::string why;          // kMissing: the system's reason ("No such file or directory")
  std::string absolute;     // the path without links, "." or ".."
  std::uint64_t bytes = 0;  // a file's size (through a link, the file's), a device's capacity
  /// The mount that holds the path, when it is FAT ("fat") or exFAT ("exfat"): its cluster
  /// size, its device ("/dev/sdb1") and the device's capacity, when the system gives them.
  std::string mount_fs;
  std::uint64_t mount_cluster = 0;
  std::uint64_t mount_clusters = 0;
  std::string mount_device;
  std::optional<std::uint64_t> mount_bytes;
};

PathFacts LookAt(const std::string& path);

/// Whether the file or device holds an exFAT volume: its boot sector, or that of a partition
/// of its MBR partition table (`partition` 1-4, 0 any).
bool HoldsExfat(const std::string& path, int partition);

}  // namespace host
