// The walk's records: a kind byte, the name's length, a file's size, the name's bytes.
#include "host/commands/walk_records.h"

#include <cstring>

namespace host {
namespace {

enum Kind : char { kFolderRecord = 'D', kFileEntry = 'f', kFolderEntry = 'd' };

// The type of the number sets its width and the bytes keep the machine's own order, so NumberAt
// has to be called with the same type.
template <typename Number>
void AppendNumber(std::string& out, Number value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

template <typename Number>
Number NumberAt(const char* at) {
  Number value;
  // Copied rather than read in place, as a number that follows a kind byte or a name may be
  // unaligned.
  std::memcpy(&value, at, sizeof value);
  return value;
}

void AppendRecord(std::string& out, Kind kind, std::string_view name) {
  out += kind;
  AppendNumber(out, static_cast<std::uint32_t>(name.size()));
  out.append(name);
}

}  // namespace

void AppendFolderRecord(std::string& out, std::string_view path) {
  AppendRecord(out, kFolderRecord, path);
}

// The size of a folder is dropped. A file named "a.txt" takes 1 + 4 + 8 + 5 = 18 bytes, a folder
// of that name 10.
void AppendEntryRecord(std::string& out, std::string_view name, std::uint64_t size, bool folder) {
  if (folder) return AppendRecord(out, kFolderEntry, name);
  out += kFileEntry;
  AppendNumber(out, static_cast<std::uint32_t>(name.size()));
  AppendNumber(out, size);
  out.append(name);
}

// The end is tested only between records, so the last one must be whole. The names handed over are
// views into records and last no longer than its bytes.
void HandRecords(std::string_view records, WalkReceiver& receiver) {
  const char* at = records.data();
  const char* const end = at + records.size();
  while (at < end) {
    const char kind = *at++;
    const std::uint32_t length = NumberAt<std::uint32_t>(at);
    at += sizeof length;
    WalkEntry entry;
    if (kind == kFileEntry) {
      entry.size = NumberAt<std::uint64_t>(at);
      at += sizeof entry.size;
    }
    const std::string_view name(at, length);
    at += length;
    if (kind == kFolderRecord) {
      receiver.Folder(name);
      continue;
    }
    entry.name = name;
    entry.folder = kind == kFolderEntry;
    receiver.Entry(entry);
  }
}

}  // namespace host
