// Decoding the up-case table and the sums over it and over names.
#include "host/exfat/upcase_table.h"

#include "host/volume/volume_file.h"

namespace host {

// Expands a stored up-case table into map_ and computes the rolling sums over a table's bytes and
// over a name. NameHash consults the expanded table through Upper, while UpcaseChecksum runs over
// the bytes as stored, before expansion. An odd last byte is ignored, and map_ stops at 0x10000
// entries, since a char16_t can index no more.
UpcaseTable UpcaseTable::FromStored(const unsigned char* bytes, std::size_t size) {
  UpcaseTable table;
  const std::size_t count = size / 2;
  table.map_.reserve(0x10000);
  for (std::size_t i = 0; i < count && table.map_.size() < 0x10000; ++i) {
    const auto value = static_cast<char16_t>(Le16(bytes + 2 * i));
    // An FFFF with no count after it is kept as a plain value.
    if (value == 0xFFFF && i + 1 < count) {
      // A run of characters that are their own capitals.
      const std::size_t run = Le16(bytes + 2 * ++i);
      // The values come from map_'s own size: with 5 entries held, a run of 3 appends 5, 6 and 7.
      for (std::size_t k = 0; k < run && table.map_.size() < 0x10000; ++k)
        table.map_.push_back(static_cast<char16_t>(table.map_.size()));
      continue;
    }
    table.map_.push_back(value);
  }
  return table;
}

std::uint32_t UpcaseChecksum(const unsigned char* bytes, std::size_t size) {
  std::uint32_t sum = 0;
  // Each step rotates the sum right by one bit before adding, so a sum of 1 becomes 0x80000000
  // plus the byte.
  for (std::size_t i = 0; i < size; ++i)
    sum = ((sum & 1u) != 0 ? 0x80000000u : 0u) + (sum >> 1) + bytes[i];
  return sum;
}

std::uint16_t NameHash(const std::u16string& name, const UpcaseTable& table) {
  std::uint32_t hash = 0;
  for (const char16_t c : name) {
    const char16_t upper = table.Upper(c);
    for (const unsigned byte :
         {static_cast<unsigned>(upper & 0xFFu), static_cast<unsigned>(upper >> 8)})
      hash = (((hash & 1u) != 0 ? 0x8000u : 0u) + (hash >> 1) + byte) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(hash);
}

}  // namespace host
