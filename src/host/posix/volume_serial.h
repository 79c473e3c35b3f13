// The serial number that DIR's header and CHKDSK's report show for a drive.
#pragma once

#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstdint>

namespace host {

/// The file system's id folded to 32 bits; the device number when the file system has no id.
std::uint32_t VolumeSerial(const struct statvfs& volume, dev_t device);

}  // namespace host
