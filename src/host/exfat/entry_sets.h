// The entry sets of an exFAT directory: a file entry, its stream extension and its name
// entries, each set checked against its checksum and its name against the name's hash.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/exfat/upcase_table.h"

namespace host {

/// The attribute word of a file entry.
enum ExfatAttribute : std::uint16_t {
  kExfatReadOnly = 0x01,
  kExfatHidden = 0x02,
  kExfatSystem = 0x04,
  kExfatDirectory = 0x10,
  kExfatArchive = 0x20,
};

/// A time stamp as stored: the DOS date (high 16 bits) and time (low 16, in two-second
/// steps), the 10 ms steps past it (0-199), and the offset from UTC (bit 7 set when it is
/// given; the low 7 bits a signed count of 15 minutes).
struct ExfatTime {
  std::uint32_t stamp = 0;
  std::uint8_t ten_ms = 0;
  std::uint8_t utc_offset = 0;

  bool zoned() const { return (utc_offset & 0x80) != 0; }
  /// The offset from UTC in minutes (east positive); 0 when none is given.
  int OffsetMinutes() const {
    if (!zoned()) return 0;
    const int quarters = (utc_offset & 0x40) != 0 ? (utc_offset & 0x7F) - 128 : utc_offset & 0x7F;
    return quarters * 15;
  }
  /// The moment in seconds since the epoch, for a zoned stamp: the stored local time less
  /// its offset, the 10 ms steps' whole seconds added.
  std::int64_t UtcSeconds() const;
};

/// One file or folder as its entry set stores it.
struct ExfatEntry {
  std::string name;  // UTF-8
  std::uint16_t attributes = 0;
  std::uint64_t size = 0;        // the stream's data length: what the file holds
  std::uint64_t valid_size = 0;  // the part written; the rest reads as zeros
  std::uint32_t first_cluster = 0;
  bool contiguous = false;  // its clusters follow one another, with no FAT chain
  ExfatTime modified;
  std::uint64_t clusters = 0;  // the clusters its stream holds, as the volume found them

  bool IsDirectory() const { return (attributes & kExfatDirectory) != 0; }
};

/// Takes a directory's 32-byte entries one after another and gives the sets they make.
/// Deleted sets and unused entries are skipped, so are benign entries it does not know; a
/// set that fails a check (its checksum, its name's hash, its order, an entry it cannot
/// know) is damaged and counted.
class EntrySetReader {
 public:
  static constexpr std::size_t kEntryBytes = 32;

  explicit EntrySetReader(const UpcaseTable& upcase) : upcase_(upcase) {}

  enum class Took { kNothing, kEntry, kEnd };
  /// The next entry: kEntry when it completes a file's set (then in `entry`), kEnd when it
  /// marks the end of the directory.
  Took Take(const unsigned char* raw, ExfatEntry& entry);
  /// The directory's clusters ended: a set still open is damaged.
  void Finish();
  /// The damaged sets met so far.
  std::uint64_t damaged() const { return damaged_; }

 private:
  enum class Open { kNone, kFile, kSkipped };
  void Damage();
  bool Complete(ExfatEntry& entry);

  const UpcaseTable& upcase_;
  Open open_ = Open::kNone;
  unsigned wanted_ = 0;  // secondary entries the open set still needs
  unsigned held_ = 0;    // entries of the open file set held
  std::array<unsigned char, 19 * kEntryBytes> set_{};
  std::uint64_t damaged_ = 0;
};

/// The checksum of a set's entries that its file entry carries (its own two bytes left out).
std::uint16_t SetChecksum(const unsigned char* set, std::size_t entries);

}  // namespace host
