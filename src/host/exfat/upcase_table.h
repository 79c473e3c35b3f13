// An exFAT volume's up-case table: the capital of every UTF-16 character, by which names are
// compared and hashed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class UpcaseTable {
 public:
  /// The identity: every character its own capital.
  UpcaseTable() = default;
  /// From the table as stored, compressed (FFFF and a count: that many characters that are
  /// their own capitals) or not; characters past its end are their own capitals.
  static UpcaseTable FromStored(const unsigned char* bytes, std::size_t size);

  char16_t Upper(char16_t c) const { return c < map_.size() ? map_[c] : c; }

 private:
  std::vector<char16_t> map_;
};

/// The checksum of the table's bytes as stored, which its directory entry carries.
std::uint32_t UpcaseChecksum(const unsigned char* bytes, std::size_t size);

/// The hash of a name that its stream extension carries: of its characters in capitals, low
/// byte first.
std::uint16_t NameHash(const std::u16string& name, const UpcaseTable& table);

}  // namespace host
