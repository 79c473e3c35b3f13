// What a Linux path is, for a comparison of cluster sizes: its kind and size, the file
// system that holds it and, when that is a FAT or exFAT mount (the kernel's, or FUSE's over a
// device that holds one), its device and cluster size; whether a file or device holds exFAT.
#pragma once

#include <string>

#include "host/target_system.h"

namespace host {

PathFacts LookAt(const std::string& path);

/// Whether the file or device holds an exFAT volume where the exFAT reader looks for one: its
/// own boot sector, or that of a slot of its MBR partition table (`partition` 1-4; 0 the first
/// slot of exFAT's type).
bool HoldsExfat(const std::string& path, int partition);

}  // namespace host
