// The names of the file systems and the FAT type of a count of clusters.
#include "host/file_system.h"

namespace host {
namespace {

// The one place that ties a file system to its texts: KeyOf, NameOf and FileSystemOfKey all search
// it, so a value without a row has no key or name.
constexpr struct {
  FileSystem fs;
  std::string_view key;
  std::string_view name;
} kNames[] = {{FileSystem::kFat12, "fat12", "FAT12"},
              {FileSystem::kFat16, "fat16", "FAT16"},
              {FileSystem::kFat32, "fat32", "FAT32"},
              {FileSystem::kExfat, "exfat", "exFAT"}};

}  // namespace

// 4084 clusters make FAT12, 4085 to 65524 FAT16, and 65525 or more FAT32.
FileSystem FatTypeOf(std::uint64_t clusters) {
  if (clusters < kFat16LeastClusters) return FileSystem::kFat12;
  if (clusters < kFat32LeastClusters) return FileSystem::kFat16;
  return FileSystem::kFat32;
}

bool IsFat(FileSystem fs) {
  return fs != FileSystem::kExfat;
}

std::string_view KeyOf(FileSystem fs) {
  for (const auto& names : kNames) {
    if (names.fs == fs) return names.key;
  }
  return {};
}

std::string_view NameOf(FileSystem fs) {
  for (const auto& names : kNames) {
    if (names.fs == fs) return names.name;
  }
  return {};
}

// The match is exact: "fat12" is found, "FAT12" is not.
std::optional<FileSystem> FileSystemOfKey(std::string_view key) {
  for (const auto& names : kNames) {
    if (names.key == key) return names.fs;
  }
  return std::nullopt;
}

}  // namespace host
