// One serial number per file system, whichever command asks.
#include "host/posix/volume_serial.h"

namespace host {

std::uint32_t VolumeSerial(const struct statvfs& volume, dev_t device) {
  const auto id = static_cast<std::uint64_t>(volume.f_fsid);
  auto serial = static_cast<std::uint32_t>(id ^ (id >> 32));
  if (serial == 0) serial = static_cast<std::uint32_t>(device ^ (device >> 32));
  return serial;
}

}  // namespace host
