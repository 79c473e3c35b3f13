// FAT images for the tests, made with mkfs.fat and filled with mtools, and the output of
// mtools on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/temp_tree.h"

namespace test_support {

/// True when mkfs.fat and the mtools are installed.
bool FatToolsAvailable();

/// Runs a shell command line and returns its standard output; `status` gets its exit status.
std::string Shell(const std::string& command, int* status = nullptr);

/// The text as one word for the shell: in single quotes.
std::string ShellQuoted(const std::string& text);

/// True when the program is on PATH or in /usr/sbin or /sbin (where mkfs.exfat may be).
bool HaveTool(const std::string& name);
/// What a command line for the tools of /usr/sbin and /sbin begins with.
inline constexpr const char* kWithSbin = "PATH=$PATH:/usr/sbin:/sbin ";

/// The image's first sector, and a little-endian number of `width` bytes in it.
std::string BootSector(const std::string& image);
std::uint64_t LittleEndian(const std::string& bytes, std::size_t at, int width);

/// The bytes free that mdir shows on the image; nothing when mdir shows none.
std::optional<std::uint64_t> MdirFreeBytes(const std::string& image);
/// Copies everything in a host folder (dot files too) into the image's root with mcopy -s,
/// names taken as UTF-8. Returns mcopy's output; `status` gets its exit status.
std::string McopyInto(const std::string& image, const std::string& folder, int* status);

/// A small tree to copy into images: names of every kind that short and long names tell apart
/// (upper, lower and mixed case, long, beyond ASCII and beyond U+FFFF, a dot file), folders
/// that grow past a cluster, nested and empty folders, files of sizes around a cluster's, and
/// no two names that differ only in case. Made in `folder`, which need not exist.
void MakeNamesTree(const std::string& folder);

/// A FAT image in a temporary folder: `bits` 12, 16 or 32, `kilobytes` its size, `cluster`
/// the sectors per cluster (0: mkfs.fat's choice).
class FatImage {
 public:
  FatImage(int bits, int kilobytes, int cluster = 0, const std::string& label = "");
  const std::string& path() const { return path_; }
  /// 2001-02-03 16:05:00 UTC, the time of every file Put stores (mtools runs in UTC).
  static constexpr long kFileTime = 981216300;
  /// Stores a file with these bytes at the DOS path ("::/DIR/NAME.TXT"); its folder must exist.
  void Put(const std::string& dos_path, const std::string& bytes) const;
  void MakeFolder(const std::string& dos_path) const;
  /// An mtools command on the image ("mdel", "::/A.TXT"); its output.
  std::string Mtools(const std::string& command, const std::string& arguments) const;

 private:
  TempTree tree_;
  std::string path_;
};

/// A disk with an MBR written into the tree as disk.img: slot 1 empty, slot 2 of the given
/// type from sector 2048, holding the bytes of `volume` (whole sectors). Returns its path.
std::string DiskAround(const TempTree& tree, const std::string& volume, unsigned char type);
/// The same around a 3 MiB FAT16 volume labelled PART2 with INSIDE.TXT ("inside").
std::string PartitionedDisk(const TempTree& tree, unsigned char type = 0x06);

/// A FAT12 volume crafted byte by byte for the broken cases: 8 clusters of one 512-byte
/// sector, one FAT, 16 root entries (sectors: boot 0, FAT 1, root 2, data 3-10), serial
/// CAFE-F00D, label CRAFTED.
struct CraftedFat12 {
  static constexpr std::size_t kSector = 512;
  static constexpr std::size_t kRoot = 2 * kSector;  // offsets into the image
  static constexpr std::size_t kData = 3 * kSector;

  CraftedFat12();
  void Put32(std::size_t at, std::uint32_t value);
  void SetFat(std::uint32_t cluster, std::uint32_t value);
  /// A short entry at `at`; `name11` is the stored 11-byte name ("README  TXT").
  void Entry(std::size_t at, const char* name11, unsigned char attributes, std::uint16_t cluster,
             std::uint32_t size);
  /// Writes the image into the tree as crafted.img and returns its path.
  std::string Write(const TempTree& tree) const;

  std::string bytes = std::string(11 * kSector, '\0');
};

}  // namespace test_support
