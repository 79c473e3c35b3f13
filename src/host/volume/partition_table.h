// Where a volume starts in a disk image or on a device: at its first byte, or in a primary
// slot of an MBR partition table (extended partitions are not followed).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/volume/volume_file.h"

namespace host {

/// Loads the volume of `file` with `load(offset, why, cut_short)`, which reads a boot sector at
/// `offset` and says why it holds none (`cut_short` when it describes more than the file
/// holds). First at offset 0, where `partition` must be 0; otherwise, when sector 0 ends in
/// 55 AA, the slot `partition` (1-4) names, or with 0 the first slot whose type `wanted`
/// takes, at the slot's LBA times 512. Throws VolumeError with the cause.
void LoadVolumeIn(
    const VolumeFile& file, int partition, const std::function<bool(unsigned char type)>& wanted,
    const std::function<bool(std::uint64_t offset, std::string& why, bool& cut_short)>& load);

}  // namespace host
