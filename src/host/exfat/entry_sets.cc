// Entry types: bit 7 in use, bit 6 secondary, bit 5 benign. 85 file, C0 stream extension,
// C1 file name; 81 bitmap, 82 up-case table and 83 label stand in the root alone.
#include "host/exfat/entry_sets.h"

#include <cstring>

#include "host/volume/utf16_names.h"
#include "host/volume/volume_file.h"

namespace host {
namespace {

constexpr unsigned char kInUse = 0x80;
constexpr unsigned char kSecondary = 0x40;
constexpr unsigned char kBenign = 0x20;
constexpr unsigned char kFileEntry = 0x85;
constexpr unsigned char kStreamEntry = 0xC0;
constexpr unsigned char kNameEntry = 0xC1;
constexpr unsigned kNameChars = 15;

// Primaries with no secondaries of their own: byte 1 is no count there.
bool StandsAlone(unsigned char type) {
  return type == 0x81 || type == 0x82 || type == 0x83;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto of_era = static_cast<unsigned>(year - era * 400);
  const unsigned of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  return era * 146097 + static_cast<std::int64_t>(of_cycle) - 719468;
}

}  // namespace

std::int64_t ExfatTime::UtcSeconds() const {
  const unsigned date = stamp >> 16;
  const unsigned time = stamp & 0xFFFFu;
  const std::int64_t days = DaysFromCivil(1980 + (date >> 9), date >> 5 & 0x0F, date & 0x1F);
  const std::int64_t seconds =
      days * 86400 + (time >> 11) * 3600 + (time >> 5 & 0x3F) * 60 + (time & 0x1F) * 2;
  return seconds + ten_ms / 100 - std::int64_t{OffsetMinutes()} * 60;
}

std::uint16_t SetChecksum(const unsigned char* set, std::size_t entries) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < entries * EntrySetReader::kEntryBytes; ++i) {
    if (i == 2 || i == 3) continue;
    sum = (((sum & 1u) != 0 ? 0x8000u : 0u) + (sum >> 1) + set[i]) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(sum);
}

void EntrySetReader::Damage() {
  ++damaged_;
  open_ = Open::kNone;
  wanted_ = held_ = 0;
}

void EntrySetReader::Finish() {
  if (open_ == Open::kFile) Damage();
  open_ = Open::kNone;
}

EntrySetReader::Took EntrySetReader::Take(const unsigned char* raw, ExfatEntry& entry) {
  const unsigned char type = raw[0];
  if (type == 0x00) {
    Finish();
    return Took::kEnd;
  }
  const bool in_use = (type & kInUse) != 0;
  const bool secondary = (type & kSecondary) != 0;
  if (in_use && secondary && open_ != Open::kNone) {
    if (open_ == Open::kFile) std::memcpy(set_.data() + held_++ * kEntryBytes, raw, kEntryBytes);
    if (--wanted_ > 0) return Took::kNothing;
    const bool file = open_ == Open::kFile;
    open_ = Open::kNone;
    if (!file) return Took::kNothing;
    if (Complete(entry)) return Took::kEntry;
    ++damaged_;
    return Took::kNothing;
  }
  // Anything else ends an open set before its time.
  if (open_ == Open::kFile) Damage();
  open_ = Open::kNone;
  // A deleted entry, or a secondary without its primary: skipped.
  if (!in_use || secondary) return Took::kNothing;
  if (type == kFileEntry) {
    const unsigned count = raw[1];
    if (count < 2 || count > 18) {
      ++damaged_;
      return Took::kNothing;
    }
    open_ = Open::kFile;
    wanted_ = count;
    held_ = 1;
    std::memcpy(set_.data(), raw, kEntryBytes);
    return Took::kNothing;
  }
  if (StandsAlone(type)) return Took::kNothing;
  // A critical primary this reader does not know cannot be read past safely.
  if ((type & kBenign) == 0) ++damaged_;
  if (raw[1] > 0) {
    open_ = Open::kSkipped;
    wanted_ = raw[1];
  }
  return Took::kNothing;
}

bool EntrySetReader::Complete(ExfatEntry& entry) {
  const unsigned char* file = set_.data();
  const unsigned char* stream = file + kEntryBytes;
  if (SetChecksum(file, held_) != Le16(file + 2) || stream[0] != kStreamEntry) return false;
  const unsigned name_length = stream[3];
  const unsigned name_entries = (name_length + kNameChars - 1) / kNameChars;
  if (name_length == 0 || 2 + name_entries > held_) return false;
  std::u16string name;
  for (unsigned i = 0; i < name_entries; ++i) {
    const unsigned char* part = stream + (1 + i) * kEntryBytes;
    if (part[0] != kNameEntry) return false;
    for (unsigned k = 0; k < kNameChars && name.size() < name_length; ++k)
      name += static_cast<char16_t>(Le16(part + 2 + 2 * k));
  }
  // What follows the names may only be benign.
  for (unsigned i = 2 + name_entries; i < held_; ++i) {
    if ((file[i * kEntryBytes] & kBenign) == 0) return false;
  }
  // A name holds no NUL and is never "." or "..", which the listing makes itself.
  if (name.find(u'\0') != std::u16string::npos || name == u"." || name == u"..") return false;
  if (NameHash(name, upcase_) != Le16(stream + 4)) return false;
  entry.name = Utf16ToUtf8(name);
  entry.attributes = static_cast<std::uint16_t>(Le16(file + 4));
  entry.modified.stamp = Le32(file + 12);
  entry.modified.ten_ms = file[21];
  entry.modified.utc_offset = file[23];
  entry.contiguous = (stream[1] & 0x02) != 0;
  entry.valid_size = Le64(stream + 8);
  entry.first_cluster = Le32(stream + 20);
  entry.size = Le64(stream + 24);
  return true;
}

}  // namespace host
