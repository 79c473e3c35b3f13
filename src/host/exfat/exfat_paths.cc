// Path lookup on an exFAT volume.
#include "host/exfat/exfat_paths.h"

#include "host/cp437.h"
#include "host/text.h"

namespace host {

// Looks up a DOS path by reading one folder after another from the root, giving its entries short
// names and matching one component against both kinds of name. short_names[i] belongs to
// entries[i], so both lists must come from the same reading of a folder. Once a component is
// missing, no further folder is read and the rest of the path is kept as typed.
void ExfatShortNames(const std::vector<ExfatEntry>& entries, std::vector<ShortName>& out) {
  NameList names;
  for (const ExfatEntry& entry : entries) names.Add(entry.name, 0);
  ShortNamer().Assign(names, out);
}

const ExfatEntry* FindOnExfat(const std::vector<ExfatEntry>& entries,
                              const std::vector<ShortName>& short_names,
                              std::string_view component) {
  if (component.empty() || component.find('\0') != std::string_view::npos) return nullptr;
  const std::string typed = UpperCaseCp437(component);
  const std::string short_form = TypedShortForm(component);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A character code page 437 cannot show becomes a NUL, which no typed name holds.
    if (UpperCaseCp437(Utf8ToCp437(entries[i].name, '\0')) == typed) return &entries[i];
  }
  // Runs only when no long name fits, so a long name late in the folder wins over an earlier
  // entry's short name.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (short_names[i].view() == short_form) return &entries[i];
  }
  return nullptr;
}

ExfatPath ResolveOnExfat(const ExfatVolume& volume, const std::vector<std::string_view>& parts) {
  ExfatPath result;
  result.entry = volume.Root();
  result.path.assign(1, '\\');
  bool present = true;
  result.found = parts.empty();
  result.parent_found = result.found;
  std::vector<ExfatEntry> entries;
  std::vector<ShortName> short_names;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (result.path.back() != '\\') result.path += '\\';
    const ExfatEntry* found = nullptr;
    if (present && result.entry.IsDirectory() &&
        volume.ReadDirectory(result.entry, entries).readable) {
      ExfatShortNames(entries, short_names);
      found = FindOnExfat(entries, short_names, parts[i]);
    }
    if (found == nullptr) {
      if (present && last && result.entry.IsDirectory()) result.parent_found = true;
      present = false;
      result.path.append(parts[i]);
      continue;
    }
    // found points into entries, so its distance from the start picks the matching short name.
    result.short_name = short_names[static_cast<std::size_t>(found - entries.data())];
    result.path.append(result.short_name.view());
    // Taken before result.entry moves on, while that still holds the parent folder.
    result.up = i == 0 ? found->modified : result.entry.modified;
    result.entry = *found;
    if (last) result.found = result.parent_found = true;
  }
  return result;
}

}  // namespace host
