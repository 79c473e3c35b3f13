// The first FAT of a volume, read in windows on demand: a few windows kept, the one used least
// recently given up, so no volume makes the reader hold more than a few megabytes of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

enum class FatType { kFat12, kFat16, kFat32 };

/// The free and bad entries of a FAT.
struct FatCounts {
  std::uint32_t free = 0;
  std::uint32_t bad = 0;
};

class FatTable {
 public:
  static constexpr std::size_t kWindowBytes = 64 * 1024;  // holds all of a FAT12's FAT
  static constexpr std::size_t kWindows = 32;

  FatTable() = default;
  /// The FAT at `offset` of the open file `fd`, holding the entries of clusters 2 to
  /// `clusters` + 1; the caller has checked that it lies inside the file.
  FatTable(int fd, std::uint64_t offset, FatType type, std::uint32_t clusters);

  /// The entry of `cluster` (0 to clusters + 1); 1, which no chain holds, where that part of the
  /// FAT cannot be read.
  std::uint32_t Next(std::uint32_t cluster);
  /// False when the start of the FAT cannot be read.
  bool Readable();
  /// Counts the free and bad entries in one pass, read in large pieces that are not kept; a
  /// part that cannot be read counts as neither.
  FatCounts Count() const;
  /// The bytes the kept windows hold.
  std::size_t cache_bytes() const;

 private:
  struct Window {
    std::uint64_t index = 0;
    std::uint64_t used = 0;  // the tick of its last use
    bool readable = false;
    std::vector<unsigned char> bytes;
  };
  std::uint64_t OffsetOf(std::uint32_t cluster) const;
  std::uint32_t Decode(const unsigned char* at, std::uint32_t cluster) const;
  /// The FAT's bytes from `start`, `size` of them and a zero after; false when unreadable.
  bool ReadPiece(std::uint64_t start, std::size_t size, std::vector<unsigned char>& into) const;
  Window& WindowAt(std::uint64_t index);

  int fd_ = -1;
  std::uint64_t offset_ = 0;
  FatType type_ = FatType::kFat12;
  std::uint32_t clusters_ = 0;
  std::uint64_t bytes_ = 0;  // up to the byte holding the last entry's last bits
  std::vector<Window> windows_;
  std::size_t last_ = 0;  // the window used last, when there are windows
  std::uint64_t tick_ = 0;
};

}  // namespace host
