// The FAT in windows: an entry's window has one place among those kept (its number modulo their
// count); it is there, or is read into it with pread.
#include "host/volume/fat_table.h"

#include <algorithm>

#include "host/posix/read_exactly.h"

namespace host {
namespace {

// The FAT counted in pieces of this size.
constexpr std::size_t kCountBytes = 1 << 20;

constexpr std::uint32_t kUnreadable = 1;

unsigned BitsOf(FileSystem type) {
  return type == FileSystem::kFat12 ? 12 : type == FileSystem::kFat16 ? 16 : 32;
}

}  // namespace

FatTable::FatTable(int fd, std::uint64_t offset, FileSystem type, std::uint32_t clusters)
    : fd_(fd),
      offset_(offset),
      type_(type),
      clusters_(clusters),
      bytes_(((std::uint64_t{clusters} + 2) * BitsOf(type) + 7) / 8) {
  // FAT12's entries straddle bytes: its FAT (6 KB at most) is one window, so none spans two.
  if (type == FileSystem::kFat12) window_bytes_ = static_cast<std::size_t>(bytes_);
  places_ = static_cast<std::size_t>(
      std::min<std::uint64_t>(kWindows, (bytes_ + window_bytes_ - 1) / window_bytes_));
  // The windows kept missing once as much as the FAT itself twice over was read into them.
  budget_ =
      bytes_ <= kLargestWhole ? 2 * bytes_ + std::uint64_t{places_} * window_bytes_ : UINT64_MAX;
}

std::uint64_t FatTable::OffsetOf(std::uint32_t cluster) const {
  switch (type_) {
    case FileSystem::kFat12: return std::uint64_t{cluster} + cluster / 2;
    case FileSystem::kFat16: return std::uint64_t{cluster} * 2;
    case FileSystem::kFat32:
    case FileSystem::kExfat: return std::uint64_t{cluster} * 4;
  }
  return 0;
}

std::uint32_t FatTable::Decode(const unsigned char* at, std::uint32_t cluster) const {
  const std::uint32_t low = static_cast<std::uint32_t>(at[0]) | std::uint32_t{at[1]} << 8;
  switch (type_) {
    case FileSystem::kFat12: return (cluster & 1u) != 0 ? low >> 4 : low & 0xFFFu;
    case FileSystem::kFat16: return low;
    case FileSystem::kFat32:
      return (low | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24) & 0x0FFFFFFFu;
    case FileSystem::kExfat:  // all 32 bits are the entry
      return low | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
  }
  return 0;
}

bool FatTable::ReadPiece(std::uint64_t start, std::size_t size, unsigned char* into) const {
  return ReadExactly(fd_, offset_ + start, into, size);
}

void FatTable::Fill(std::uint64_t index, std::size_t place) {
  if (!windows_) {
    windows_bytes_ = places_ * window_bytes_ + 1;
    windows_.reset(new unsigned char[windows_bytes_]);
    windows_[windows_bytes_ - 1] = 0;
    held_.assign(places_, 0);
    readable_.assign(places_, false);
  }
  const std::uint64_t start = index * window_bytes_;
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(window_bytes_, bytes_ - start));
  unsigned char* into = windows_.get() + place * window_bytes_;
  readable_[place] = ReadPiece(start, size, into);
  std::fill(into + size, into + window_bytes_, 0);
  held_[place] = index + 1;
  bytes_read_ += size;
}

// The whole FAT in place of the windows; where it cannot be read, the windows go on.
void FatTable::ReadWhole() {
  whole_.assign(static_cast<std::size_t>(bytes_) + 1, 0);
  bytes_read_ += bytes_;
  if (!ReadPiece(0, static_cast<std::size_t>(bytes_), whole_.data())) {
    std::vector<unsigned char>().swap(whole_);
    budget_ = UINT64_MAX;
    return;
  }
  windows_.reset();
  windows_bytes_ = 0;
  held_.clear();
  readable_.clear();
}

std::uint32_t FatTable::Next(std::uint32_t cluster) {
  const std::uint64_t at = OffsetOf(cluster);
  if (!whole_.empty()) return Decode(whole_.data() + at, cluster);
  const std::uint64_t index = at / window_bytes_;
  const auto place = static_cast<std::size_t>(index % places_);
  if (!windows_ || held_[place] != index + 1) {
    if (bytes_read_ >= budget_) {
      ReadWhole();
      if (!whole_.empty()) return Decode(whole_.data() + at, cluster);
    }
    Fill(index, place);
  }
  if (!readable_[place]) return kUnreadable;
  return Decode(windows_.get() + place * window_bytes_ + at % window_bytes_, cluster);
}

bool FatTable::Readable() {
  Next(2);
  return whole_.empty() ? readable_[0] : true;
}

FatCounts FatTable::Count() const {
  FatCounts counts;
  const std::uint32_t bad_mark = type_ == FileSystem::kFat12   ? 0xFF7
                                 : type_ == FileSystem::kFat16 ? 0xFFF7
                                 : type_ == FileSystem::kFat32 ? 0x0FFFFFF7
                                                               : 0xFFFFFFF7;
  const std::uint32_t mask = type_ == FileSystem::kFat32 ? 0x0FFFFFFFu : 0xFFFFFFFFu;
  std::vector<unsigned char> piece;
  std::uint32_t cluster = 2;
  // FAT12's whole FAT is one piece; the entries of FAT16 and FAT32 never span two.
  for (std::uint64_t start = 0; cluster < clusters_ + 2 && start < bytes_; start += kCountBytes) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCountBytes, bytes_ - start));
    piece.resize(size + 1);
    piece[size] = 0;
    const bool readable = ReadPiece(start, size, piece.data());
    if (BitsOf(type_) == 32) {  // the most entries: a loop of its own
      const auto end = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(clusters_ + std::uint64_t{2}, (start + size) / 4));
      if (readable) {
        for (std::uint32_t c = cluster; c < end; ++c) {
          const unsigned char* at = piece.data() + (std::uint64_t{c} * 4 - start);
          const std::uint32_t next = (at[0] | std::uint32_t{at[1]} << 8 |
                                      std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24) &
                                     mask;
          counts.free += next == 0 ? 1 : 0;
          counts.bad += next == bad_mark ? 1 : 0;
        }
      }
      cluster = end;
      continue;
    }
    for (; cluster < clusters_ + 2; ++cluster) {
      const std::uint64_t at = OffsetOf(cluster);
      if (at >= start + size) break;
      if (!readable) continue;
      const std::uint32_t next = Decode(piece.data() + (at - start), cluster);
      counts.free += next == 0 ? 1 : 0;
      counts.bad += next == bad_mark ? 1 : 0;
    }
  }
  return counts;
}

}  // namespace host
