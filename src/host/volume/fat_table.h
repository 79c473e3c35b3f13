// The first FAT of a volume, read in windows on demand: a few megabytes of it kept, however
// large the volume. Where walks keep missing the windows (chains that leap across the FAT), a
// FAT of up to 16 MiB is read whole once instead; a larger one stays in windows, each step of
// such a walk then costing one read of a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/file_system.h"

namespace host {

/// The free and bad entries of a FAT.
struct FatCounts {
  std::uint32_t free = 0;
  std::uint32_t bad = 0;
};

class FatTable {
 public:
  static constexpr std::size_t kWindowBytes = 4096;  // FAT12's whole FAT is one window
  static constexpr std::size_t kWindows = 1024;      // each window's place: its number modulo this
  static constexpr std::uint64_t kLargestWhole = 16 << 20;  // the largest FAT ever held whole

  FatTable() = default;
  /// The FAT at `offset` of the open file `fd`, holding the entries of clusters 2 to
  /// `clusters` + 1; the caller has checked that it lies inside the file.
  FatTable(int fd, std::uint64_t offset, FileSystem type, std::uint32_t clusters);

  /// The entry of `cluster` (0 to clusters + 1); 1, which no chain holds, where that part of the
  /// FAT cannot be read.
  std::uint32_t Next(std::uint32_t cluster);
  /// False when the start of the FAT cannot be read.
  bool Readable();
  /// Counts the free and bad entries in one pass, read in large pieces that are not kept; a
  /// part that cannot be read counts as neither.
  FatCounts Count() const;
  /// The bytes of the FAT held in memory.
  std::size_t cache_bytes() const { return windows_bytes_ + whole_.capacity(); }
  /// The bytes read into windows and into the whole FAT so far.
  std::uint64_t bytes_read() const { return bytes_read_; }
  /// The bytes of the FAT's entries, up to the byte holding the last entry's last bits.
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::uint64_t OffsetOf(std::uint32_t cluster) const;
  std::uint32_t Decode(const unsigned char* at, std::uint32_t cluster) const;
  /// The FAT's bytes from `start` into `into`, `size` of them; false when unreadable.
  bool ReadPiece(std::uint64_t start, std::size_t size, unsigned char* into) const;
  void Fill(std::uint64_t index, std::size_t place);
  void ReadWhole();

  int fd_ = -1;
  std::uint64_t offset_ = 0;
  FileSystem type_ = FileSystem::kFat12;
  std::uint32_t clusters_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t window_bytes_ = kWindowBytes;
  std::size_t places_ = 0;
  // places_ windows and a zero after the last, left unwritten until read into, so that only the
  // windows used take memory
  std::unique_ptr<unsigned char[]> windows_;
  std::size_t windows_bytes_ = 0;
  std::vector<std::uint64_t> held_;   // per place: the window's number + 1; 0 for none
  std::vector<bool> readable_;        // per place
  std::vector<unsigned char> whole_;  // the whole FAT, once the windows kept missing
  std::uint64_t bytes_read_ = 0;
  std::uint64_t budget_ = 0;  // the bytes read into windows before the whole FAT is
};

}  // namespace host
