// The file systems a volume can hold, each by one name, and the FAT type that a count of
// clusters makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

enum class FileSystem { kFat12, kFat16, kFat32, kExfat };

/// A FAT volume of fewer clusters than this is FAT12.
inline constexpr std::uint64_t kFat16LeastClusters = 4085;
/// A FAT volume of fewer clusters than this (and at least kFat16LeastClusters) is FAT16; of
/// this many or more, FAT32.
inline constexpr std::uint64_t kFat32LeastClusters = 65525;

/// The FAT type a volume of `clusters` clusters is, whatever its boot sector says.
FileSystem FatTypeOf(std::uint64_t clusters);

bool IsFat(FileSystem fs);

/// "fat12", "fat16", "fat32", "exfat": the names scripts read and write.
std::string_view KeyOf(FileSystem fs);
/// "FAT12", "FAT16", "FAT32", "exFAT": the name a person reads.
std::string_view NameOf(FileSystem fs);
/// The file system a key names; nothing for any other text.
std::optional<FileSystem> FileSystemOfKey(std::string_view key);

}  // namespace host
