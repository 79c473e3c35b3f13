// The MBR's four primary slots: type at byte 4, first sector at 8, sector count at 12.
#include "host/volume/partition_table.h"

namespace host {

// Tries the file as one whole volume first and turns to the partition table only when that fails.
// A slot is then picked by number or by type. The function returns only after a `load` that
// succeeded, and each refusal is thrown as a VolumeError.
void LoadVolumeIn(
    const VolumeFile& file, int partition, const std::function<bool(unsigned char type)>& wanted,
    const std::function<bool(std::uint64_t offset, std::string& why, bool& cut_short)>& load) {
  std::string why;
  bool cut_short = false;
  if (load(0, why, cut_short)) {
    if (partition == 0) return;
    throw VolumeError("no partition table: the file is one volume");
  }
  const bool cut = partition == 0 && cut_short;
  unsigned char sector[512];
  const bool table =
      file.ReadAt(0, sector, sizeof sector) && sector[510] == 0x55 && sector[511] == 0xAA;
  if (!table) throw VolumeError(partition == 0 ? why : "no partition table", cut);
  for (int slot = 1; slot <= 4; ++slot) {
    // Slots are 16 bytes each: slot 1 starts at byte 446, slot 4 at 494, ending just before the
    // signature at 510.
    const unsigned char* entry = sector + 446 + 16 * (slot - 1);
    const bool chosen = partition == 0 ? wanted(entry[4]) : slot == partition;
    if (!chosen) continue;
    // Widened before multiplying: sector 8388608 times 512 is 2^32, which 32 bits would wrap to 0.
    const std::uint64_t start = std::uint64_t{Le32(entry + 8)} * 512;
    if (entry[4] == 0 || Le32(entry + 12) == 0)
      throw VolumeError("partition " + std::to_string(slot) + " is empty");
    std::string partition_why;
    bool partition_cut = false;
    if (load(start, partition_why, partition_cut)) return;
    throw VolumeError("partition " + std::to_string(slot) + ": " + partition_why, partition_cut);
  }
  throw VolumeError(partition == 0 ? why : "no partition " + std::to_string(partition), cut);
}

}  // namespace host
