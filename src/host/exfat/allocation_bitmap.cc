// The bitmap's bits: cluster c's is bit (c - 2) % 8 of byte (c - 2) / 8.
#include "host/exfat/allocation_bitmap.h"

#include <algorithm>
#include <bit>

namespace host {
namespace {

// Answers two questions from the bitmap in different ways. CountFree streams all of it through a
// temporary buffer and leaves the object unchanged, while AllInUse goes through Byte, which keeps
// 4 KiB windows in a direct-mapped cache for repeated lookups. Both treat unreadable bits as not
// free, and a default-constructed object, having no file, reports no free clusters and nothing in
// use.
constexpr std::size_t kCountBytes = 1 << 20;

}  // namespace

// Keeps only the file's address, so the file must outlive this object. The byte count rounds up: 9
// clusters take 2 bytes.
AllocationBitmap::AllocationBitmap(const VolumeFile& file, const ExfatLayout& layout,
                                   ClusterRuns runs)
    : file_(&file),
      layout_(layout),
      runs_(std::move(runs)),
      bytes_((std::uint64_t{layout.clusters} + 7) / 8) {}

std::uint32_t AllocationBitmap::CountFree() const {
  if (file_ == nullptr) return 0;
  std::vector<unsigned char> piece;
  std::uint64_t in_use = 0;
  std::uint64_t unread = 0;
  for (std::uint64_t start = 0; start < bytes_; start += kCountBytes) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCountBytes, bytes_ - start));
    piece.resize(size);
    if (!ReadRuns(*file_, layout_, runs_, start, piece.data(), size)) {
      unread += std::uint64_t{size} * 8;
      continue;
    }
    // The bits past the last cluster are no clusters.
    if (start + size == bytes_ && layout_.clusters % 8 != 0)
      piece.back() &= static_cast<unsigned char>((1u << (layout_.clusters % 8)) - 1);
    for (const unsigned char byte : piece) in_use += static_cast<unsigned>(std::popcount(byte));
  }
  const std::uint64_t clusters = layout_.clusters;
  // An unread piece counts 8 clusters per byte, padding included, so the sum can pass the total: 9
  // clusters in 2 unread bytes give 16. The clamp makes that 0 free instead of wrapping.
  return static_cast<std::uint32_t>(clusters - std::min(clusters, in_use + unread));
}

bool AllocationBitmap::Byte(std::uint32_t cluster, unsigned char& byte) {
  const std::uint64_t at = (std::uint64_t{cluster} - 2) / 8;
  const std::uint64_t index = at / kWindowBytes;
  const auto place = static_cast<std::size_t>(index % kWindows);
  if (windows_.empty()) {
    windows_.assign(kWindows * kWindowBytes, 0);
    held_.assign(kWindows, 0);
    readable_.assign(kWindows, false);
  }
  // Storing the number plus one lets 0 mean an empty place. Cluster 32770 is bit 32768, byte 4096,
  // so window 1; window 257 shares its place and evicts it.
  if (held_[place] != index + 1) {
    const std::uint64_t start = index * kWindowBytes;
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, bytes_ - start));
    readable_[place] =
        ReadRuns(*file_, layout_, runs_, start, windows_.data() + place * kWindowBytes, size);
    // Recorded after a failed read too, so that window is not read again until another one takes
    // its place.
    held_[place] = index + 1;
  }
  byte = windows_[place * kWindowBytes + at % kWindowBytes];
  return readable_[place];
}

bool AllocationBitmap::AllInUse(std::uint32_t first, std::uint64_t count) {
  if (file_ == nullptr) return false;
  for (std::uint64_t c = first; c < first + count;) {
    unsigned char byte = 0;
    if (!Byte(static_cast<std::uint32_t>(c), byte)) return false;
    const unsigned bit = static_cast<unsigned>((c - 2) % 8);
    // The bits of this byte from `bit` up to the end of the run or of the byte.
    const std::uint64_t span = std::min<std::uint64_t>(8 - bit, first + count - c);
    // Tests up to eight clusters at once: from bit 6 with 2 left in the byte, the mask is 3 << 6 =
    // 0xC0.
    const unsigned wanted = ((1u << span) - 1) << bit;
    if ((byte & wanted) != wanted) return false;
    c += span;
  }
  return true;
}

}  // namespace host
