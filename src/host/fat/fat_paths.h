// DOS paths looked up on a FAT volume, by long and short names, case-blind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/fat/fat_volume.h"

namespace host {

/// The entry of a directory's entries that a DOS component (code page 437) names: its long
/// name compared case-blind, or its short name in upper case without trailing dots ("FOO."
/// names FOO). "." and ".." never match: they are taken on the text. Null when none does.
const FatEntry* FindOnVolume(const std::vector<FatEntry>& entries, std::string_view component);

/// A path looked up on a volume.
struct VolumePath {
  std::string path;           // below the root in short names ("\SUB\LONGNA~1", code page 437),
                              // components that do not exist kept as typed
  FatEntry entry;             // the entry found (the root's stand-in for the root)
  bool found = false;         // every component exists
  bool parent_found = false;  // every component but the last exists (and is a directory)
};

/// Looks up the components of a path below the volume's root.
VolumePath ResolveOnVolume(const FatVolume& volume, const std::vector<std::string_view>& parts);

}  // namespace host
