// DOS paths looked up on an exFAT volume, whose entries have long names only: each folder's
// short names are made as the host makes them for any long-name folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/exfat/exfat_volume.h"
#include "host/names/short_names.h"

namespace host {

/// The short names of a folder's entries, in their order, as DIR shows them: unique within
/// the folder, as ShortNamer gives them.
void ExfatShortNames(const std::vector<ExfatEntry>& entries, std::vector<ShortName>& out);

/// The entry a DOS component (code page 437) names among a folder's entries: its name
/// compared case-blind (in code page 437; a character it cannot show matches nothing), or its
/// short name in upper case without trailing dots. Null when none does.
const ExfatEntry* FindOnExfat(const std::vector<ExfatEntry>& entries,
                              const std::vector<ShortName>& short_names,
                              std::string_view component);

/// A path looked up on an exFAT volume.
struct ExfatPath {
  std::string path;      // below the root in short names ("\DCIM\100CANON", code page 437),
                         // components that do not exist kept as typed
  ExfatEntry entry;      // the entry found (the root for the root)
  ShortName short_name;  // the last component's; empty for the root
  ExfatTime up;          // the time of the folder the entry is in (its own where that is the
                         // root, which keeps none)
  bool found = false;
  bool parent_found = false;
};

/// Looks up the components of a path below the volume's root.
ExfatPath ResolveOnExfat(const ExfatVolume& volume, const std::vector<std::string_view>& parts);

}  // namespace host
