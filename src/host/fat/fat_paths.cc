// Path lookup on a FAT volume.
#include "host/fat/fat_paths.h"

#include <string>

#include "host/cp437.h"
#include "host/names/short_names.h"
#include "host/text.h"

namespace host {

// Matches typed path components against directory entries and walks a path down from the volume's
// root. ResolveOnVolume reads one directory per component, lets FindOnVolume pick the first
// matching entry, and descends into it. The pointer FindOnVolume returns points into the vector it
// was given, so it dies when that vector is refilled.
const FatEntry* FindOnVolume(const std::vector<FatEntry>& entries, std::string_view component) {
  if (component.empty() || component.find('\0') != std::string_view::npos) return nullptr;
  const std::string typed = UpperCaseCp437(component);
  const std::string short_form = TypedShortForm(component);
  for (const FatEntry& entry : entries) {
    const std::string_view short_name = entry.short_name.view();
    if (short_name == "." || short_name == "..") continue;
    if (short_name == short_form) return &entry;
    // A character code page 437 cannot show becomes a NUL, which no typed name holds.
    if (!entry.long_name.empty() && UpperCaseCp437(Utf8ToCp437(entry.long_name, '\0')) == typed)
      return &entry;
  }
  return nullptr;
}

VolumePath ResolveOnVolume(const FatVolume& volume, const std::vector<std::string_view>& parts) {
  VolumePath result;
  result.entry = volume.Root();
  result.path.assign(1, '\\');
  bool present = true;
  result.found = parts.empty();
  result.parent_found = result.found;
  std::vector<FatEntry> entries;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (result.path.back() != '\\') result.path += '\\';
    const FatEntry* found = nullptr;
    if (present && result.entry.IsDirectory() && volume.ReadDirectory(result.entry, entries))
      found = FindOnVolume(entries, parts[i]);
    if (found == nullptr) {
      // Only the last component may be missing with its parent still found; a miss further up
      // leaves parent_found false.
      if (present && last && result.entry.IsDirectory()) result.parent_found = true;
      // From here on no directory is read, and the remaining components are appended as typed.
      present = false;
      result.path.append(parts[i]);
      continue;
    }
    result.path.append(found->short_name.view());
    // Copied, because the next ReadDirectory call clears the vector that found points into.
    result.entry = *found;
    if (last) result.found = result.parent_found = true;
  }
  return result;
}

}  // namespace host
