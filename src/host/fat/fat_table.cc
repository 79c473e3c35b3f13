// The FAT in windows: an entry's window is found among those kept, or read with pread in place of
// the one used least recently.
#include "host/fat/fat_table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {
namespace {

// The FAT counted in pieces of this size.
constexpr std::size_t kCountBytes = 1 << 20;

// FatVolume::Chain refuses cluster numbers below 2, so this value makes a walk fail instead of
// looking like the end of a chain.
constexpr std::uint32_t kUnreadable = 1;

unsigned BitsOf(FatType type) {
  return type == FatType::kFat12 ? 12 : type == FatType::kFat16 ? 16 : 32;
}

}  // namespace

// bytes_ rounds the bits of all entries up to whole bytes: 3 clusters on FAT12 make 5 entries, 60
// bits, so 8 bytes.
FatTable::FatTable(int fd, std::uint64_t offset, FatType type, std::uint32_t clusters)
    : fd_(fd),
      offset_(offset),
      type_(type),
      clusters_(clusters),
      bytes_(((std::uint64_t{clusters} + 2) * BitsOf(type) + 7) / 8) {}

// FAT12 packs two entries into three bytes, so an odd cluster starts in the middle of a byte:
// cluster 5 gives 5 + 2 = byte 7, and Decode drops the half that belongs to cluster 4.
std::uint64_t FatTable::OffsetOf(std::uint32_t cluster) const {
  switch (type_) {
    case FatType::kFat12: return std::uint64_t{cluster} + cluster / 2;
    case FatType::kFat16: return std::uint64_t{cluster} * 2;
    case FatType::kFat32: return std::uint64_t{cluster} * 4;
  }
  return 0;
}

// On FAT12 the bytes 34 12 make 0x1234, of which an even cluster takes 0x234 and an odd one 0x123.
// The top four bits of a FAT32 entry are not part of the cluster number and are masked off.
std::uint32_t FatTable::Decode(const unsigned char* at, std::uint32_t cluster) const {
  const std::uint32_t low = static_cast<std::uint32_t>(at[0]) | std::uint32_t{at[1]} << 8;
  switch (type_) {
    case FatType::kFat12: return (cluster & 1u) != 0 ? low >> 4 : low & 0xFFFu;
    case FatType::kFat16: return low;
    case FatType::kFat32:
      return (low | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24) & 0x0FFFFFFFu;
  }
  return 0;
}

bool FatTable::ReadPiece(std::uint64_t start, std::size_t size,
                         std::vector<unsigned char>& into) const {
  into.assign(size + 1, 0);
  unsigned char* bytes = into.data();
  std::uint64_t at = offset_ + start;
  while (size > 0) {
    // pread may deliver less than asked, so the loop goes on from where it stopped; a return of 0
    // means the file ended before the piece was complete, which counts as a failure.
    const ssize_t got = ::pread(fd_, bytes, size, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

// The reference stays good only until the next call, which may move the vector's elements or
// refill this window. The index must lie within the FAT, or bytes_ - start below would wrap.
FatTable::Window& FatTable::WindowAt(std::uint64_t index) {
  ++tick_;
  // Neighbouring entries share a window, so trying the last one first spares most sequential walks
  // the search.
  if (last_ < windows_.size() && windows_[last_].index == index) {
    windows_[last_].used = tick_;
    return windows_[last_];
  }
  auto found = std::find_if(windows_.begin(), windows_.end(),
                            [&](const Window& window) { return window.index == index; });
  if (found == windows_.end()) {
    if (windows_.size() < kWindows) {
      found = windows_.emplace(windows_.end());
    } else {
      found = std::min_element(windows_.begin(), windows_.end(),
                               [](const Window& a, const Window& b) { return a.used < b.used; });
    }
    const std::uint64_t start = index * kWindowBytes;
    found->index = index;
    // A failed read is kept as well: the window stays marked unreadable, and the read is not tried
    // again until the window is given up.
    found->readable = ReadPiece(
        start, static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, bytes_ - start)),
        found->bytes);
  }
  found->used = tick_;
  last_ = static_cast<std::size_t>(found - windows_.begin());
  return *found;
}

// No entry spans two windows: a FAT12's whole FAT fits in the first, and the window size is a
// multiple of both 2 and 4. The cluster must be within the FAT, which callers check beforehand.
std::uint32_t FatTable::Next(std::uint32_t cluster) {
  const std::uint64_t at = OffsetOf(cluster);
  const Window& window = WindowAt(at / kWindowBytes);
  if (!window.readable) return kUnreadable;
  return Decode(window.bytes.data() + at % kWindowBytes, cluster);
}

bool FatTable::Readable() {
  return WindowAt(0).readable;
}

// Reads into a buffer of its own, so a full count does not push out the windows that chain walks
// use.
FatCounts FatTable::Count() const {
  FatCounts counts;
  const std::uint32_t bad_mark = type_ == FatType::kFat12   ? 0xFF7
                                 : type_ == FatType::kFat16 ? 0xFFF7
                                                            : 0x0FFFFFF7;
  std::vector<unsigned char> piece;
  // Entries 0 and 1 stand for no cluster, so counting starts at 2.
  std::uint32_t cluster = 2;
  // FAT12's whole FAT is one piece; the entries of FAT16 and FAT32 never span two.
  for (std::uint64_t start = 0; cluster < clusters_ + 2 && start < bytes_; start += kCountBytes) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCountBytes, bytes_ - start));
    const bool readable = ReadPiece(start, size, piece);
    if (type_ == FatType::kFat32) {  // the most entries: a loop of its own
      // The first full piece ends at entry 1048576 / 4 = 262144, the last one at the volume's last
      // entry.
      const auto end = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(clusters_ + std::uint64_t{2}, (start + size) / 4));
      if (readable) {
        for (std::uint32_t c = cluster; c < end; ++c) {
          const unsigned char* at = piece.data() + (std::uint64_t{c} * 4 - start);
          const std::uint32_t next = (at[0] | std::uint32_t{at[1]} << 8 |
                                      std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24) &
                                     0x0FFFFFFFu;
          counts.free += next == 0 ? 1 : 0;
          counts.bad += next == bad_mark ? 1 : 0;
        }
      }
      // Moved on even when the piece was unreadable; otherwise the next piece would compute
      // offsets before its own start.
      cluster = end;
      continue;
    }
    for (; cluster < clusters_ + 2; ++cluster) {
      const std::uint64_t at = OffsetOf(cluster);
      // This entry belongs to the next piece, so cluster keeps its value for the next round.
      if (at >= start + size) break;
      if (!readable) continue;
      const std::uint32_t next = Decode(piece.data() + (at - start), cluster);
      counts.free += next == 0 ? 1 : 0;
      counts.bad += next == bad_mark ? 1 : 0;
    }
  }
  return counts;
}

std::size_t FatTable::cache_bytes() const {
  std::size_t bytes = 0;
  // Capacity rather than size, because it is the memory actually held.
  for (const Window& window : windows_) bytes += window.bytes.capacity();
  return bytes;
}

}  // namespace host
