// DOS paths looked up on a FAT volume, by long and short names, case-blind.
#pragma once

#include <string_view>
#include <vector>

#include "host/drive_table.h"
#include "host/fat_volume.h"

namespace host {

/// The entry of a directory's entries that a DOS component (code page 437) names: its long
/// name compared case-blind, or its short name in upper case without trailing dots ("FOO."
/// names FOO). "." and ".." never match: they are taken on the text. Null when none does.
const FatEntry* FindOnVolume(const std::vector<FatEntry>& entries, std::string_view component);

/// Fills the result of Resolve for a FAT volume drive from the components of the path.
void ResolveOnVolume(const FatVolume& volume, const std::vector<std::string_view>& parts,
                     HostPath& result);

}  // namespace host
