// The layouts and the sizes picked against what mkfs.fat and mkfs.exfat make on sparse images,
// at sizes around every edge, and the free space mtools and dump.exfat then show.
#include "compare/volume_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "compare/folder_space.h"
#include "support/exfat_image.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace compare {
namespace {

using test_support::LittleEndian;
using test_support::Shell;
using test_support::TempTree;

// Runs the real mkfs tools on sparse images and holds LayOut and DefaultCluster to what they
// wrote. MakeFat and MakeExfat format an image and read its boot sector and free space back into a
// Made, or give nothing for a refusal; ExpectTheToolsLayout runs one Case through the matching
// maker and compares. The two tests built on it are skipped where the tools are missing. The other
// tests check fixed expectations and run no tool.
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;

// What a tool made on an image: nothing where it refused.
struct Made {
  // Bytes, not sectors: both makers convert from the boot sector's own form.
  std::uint64_t cluster = 0;
  std::uint64_t clusters = 0;
  // Stays 0 for exFAT, whose root is a chain of clusters, to match Layout's default.
  std::uint64_t root_entries = 0;
  std::uint64_t free_bytes = 0;
};

// The old file goes first, so no earlier format's bytes survive. truncate then only sets the
// length, which lets the cases of many gigabytes run without that much disk.
std::string SparseImage(const TempTree& where, std::uint64_t bytes) {
  const std::string image = where.Path("v.img");
  Shell("rm -f " + image + " && truncate -s " + std::to_string(bytes) + " " + image);
  return image;
}

// mkfs.fat -F B -S 512 [-s N]: the cluster size, the count and the root as the boot sector
// gives them, and mdir's free bytes. A FAT32 below 65,525 clusters, which mkfs.fat makes
// only with a warning, counts as refused.
std::optional<Made> MakeFat(FileSystem fs, std::uint64_t bytes, std::uint64_t cluster) {
  TempTree where("layout");
  const std::string image = SparseImage(where, bytes);
  // A given cluster size goes through FormatCommand, so these cases also prove that the tool
  // accepts the command shown to users. Without one, the command is written here with no -s, which
  // leaves the pick to mkfs.fat.
  const std::string command =
      cluster != 0 ? FormatCommand(fs, cluster, image)
                   : "mkfs.fat -F " + std::string(host::KeyOf(fs).substr(3)) + " -S 512 " + image;
  int status = 0;
  // Standard error is joined to the output because the warning searched for below has to end up in
  // the text.
  const std::string said = Shell(test_support::kWithSbin + command + " 2>&1", &status);
  // The spelling "then" is the tool's own. Correcting it here would let the undersized FAT32
  // volumes count as made, while LayOut refuses them.
  if (status != 0 || said.find("less then suggested minimum") != std::string::npos)
    return std::nullopt;
  const std::string boot = test_support::BootSector(image);
  Made made;
  made.cluster = LittleEndian(boot, 13, 1) * 512;
  made.root_entries = LittleEndian(boot, 17, 2);
  // The 16-bit sector count is 0 when the volume needs the 32-bit one at offset 32.
  std::uint64_t total = LittleEndian(boot, 19, 2);
  if (total == 0) total = LittleEndian(boot, 32, 4);
  // FAT32 leaves the 16-bit FAT length at 0 and keeps its own at offset 36.
  std::uint64_t fat = LittleEndian(boot, 22, 2);
  if (fat == 0) fat = LittleEndian(boot, 36, 4);
  // In sectors: the reserved ones, all the FATs, then the fixed root at 32 bytes an entry. A 1.44
  // MB floppy has 1 + 2 * 9 + 224 * 32 / 512 = 33, which leaves 2,847 of its 2,880 sectors for
  // clusters.
  const std::uint64_t data_start =
      LittleEndian(boot, 14, 2) + LittleEndian(boot, 16, 1) * fat + made.root_entries * 32 / 512;
  // The division drops a last partial cluster, as the layout does.
  made.clusters = (total - data_start) * 512 / made.cluster;
  // An unreadable mdir listing becomes 0, which fails the comparison of free bytes on a volume
  // with room instead of passing unnoticed.
  made.free_bytes = test_support::MdirFreeBytes(image).value_or(0);
  return made;
}

// mkfs.exfat [-c N], read back with dump.exfat. A volume too small for its own bitmap,
// up-case table and root, which mkfs.exfat writes all the same and fsck.exfat then finds
// broken, counts as refused.
std::optional<Made> MakeExfat(std::uint64_t bytes, std::uint64_t cluster) {
  TempTree where("layout");
  const std::string image = SparseImage(where, bytes);
  const std::string command =
      cluster != 0 ? FormatCommand(FileSystem::kExfat, cluster, image) : "mkfs.exfat " + image;
  int status = 0;
  // Only the exit status counts here, so the output is thrown away. The volumes that are too small
  // exit normally and are caught further down by their free count.
  Shell(test_support::kWithSbin + command + " >/dev/null 2>&1", &status);
  if (status != 0) return std::nullopt;
  const std::string boot = test_support::BootSector(image);
  Made made;
  // exFAT stores the sectors per cluster as a power of two: a 6 here means 512 << 6, or 32 KiB.
  made.cluster = std::uint64_t{512} << LittleEndian(boot, 109, 1);
  made.clusters = LittleEndian(boot, 92, 4);
  const auto free = test_support::ExfatFreeClusters(image);
  // A missing count, or more free clusters than the heap has, marks a volume whose own structures
  // did not fit.
  if (!free || *free > made.clusters) return std::nullopt;
  made.free_bytes = *free * made.cluster;
  return made;
}

// One volume to format and compare. The text in the last field only labels a failure and decides
// nothing.
struct Case {
  FileSystem fs;
  std::uint64_t bytes;
  std::uint64_t cluster;  // 0: the tool's pick
  const char* what;
};

// Formats the volume with the real tool, computes the same layout, and compares the two field by
// field. Both sides refusing is agreement too.
void ExpectTheToolsLayout(const Case& c) {
  SCOPED_TRACE(std::string(host::NameOf(c.fs)) + " " + std::to_string(c.bytes) + " bytes, " +
               (c.cluster != 0 ? std::to_string(c.cluster) : std::string("the tool's pick")) +
               ": " + c.what);
  const auto made = c.fs == FileSystem::kExfat ? MakeExfat(c.bytes, c.cluster)
                                               : MakeFat(c.fs, c.bytes, c.cluster);
  const std::optional<std::uint64_t> cluster =
      c.cluster != 0 ? std::optional<std::uint64_t>(c.cluster) : DefaultCluster(c.fs, c.bytes);
  // The pick itself is compared only when the tool chose it. Two empty values are equal, so a size
  // for which neither side has a pick passes.
  if (c.cluster == 0) {
    EXPECT_EQ(cluster, made ? std::optional<std::uint64_t>(made->cluster) : std::nullopt);
  }
  // With no pick there is no size to lay out, so the empty layout stands for a refusal, as an
  // empty Made does.
  const auto layout = cluster ? LayOut(c.fs, c.bytes, *cluster) : std::nullopt;
  // This has to be an ASSERT: it leaves the function on a mismatch, and the lines below
  // dereference the layout and the cluster.
  ASSERT_EQ(layout.has_value(), made.has_value());
  if (!made) return;
  EXPECT_EQ(layout->clusters, made->clusters);
  // The expected overhead comes from the tool's own numbers, so the reserved sectors, FATs, root
  // and rounding are checked as one sum.
  EXPECT_EQ(layout->overhead_bytes, c.bytes - made->clusters * made->cluster);
  // The root grows to whole clusters on aligned volumes. With 64 KiB clusters the usual 512
  // entries, 16 KiB, become 64 KiB, or 2,048 entries.
  EXPECT_EQ(layout->root_entries, made->root_entries);
  // An empty volume: what the root takes in the heap, if anything.
  FolderSpace nothing({c.fs}, "");
  nothing.Finish();
  // For exFAT the tool's free figure already leaves out the bitmap, the up-case table and the
  // root, so those must be accounted for on this side as well.
  EXPECT_EQ(RoomLeft(*layout, *cluster, nothing.FolderClusters(c.fs, *cluster), 0).free_bytes,
            made->free_bytes);
}

TEST(VolumeLayout, FatIsWhatMkfsFatMakesAroundEveryEdge) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  using FS = FileSystem;
  // Many rows come in pairs on either side of a limit. 66,979,840 bytes are 130,820 sectors, cut
  // to 130,816 by whole tracks; 128 sectors for the reserved area, FATs and root leave 4,084
  // clusters of 32 sectors. Each 16,384 bytes more add one track and so one cluster.
  const Case cases[] = {
      // Whole tracks: 16 sectors up to 4,096, 32 up to 256 MiB, 63 above.
      {FS::kFat12, 4095 * 512, 512, "16-sector tracks"},
      {FS::kFat16, 70001 * 512, 2048, "32-sector tracks"},
      {FS::kFat32, 1000003 * 512, 4096, "63-sector tracks"},
      {FS::kFat32, 32000000000, 16384, "a 32 GB card"},
      // FAT12: the floppies' own layouts, and its most clusters.
      {FS::kFat12, 360 * kKiB, 0, "a 360 KiB floppy"},
      {FS::kFat12, 720 * kKiB, 0, "a 720 KiB floppy"},
      {FS::kFat12, 1440 * kKiB, 0, "a 1.44 MB floppy"},
      {FS::kFat12, 1440 * kKiB, 4096, "a 1.44 MB floppy"},
      {FS::kFat12, 2880 * kKiB, 0, "a 2.88 MB floppy"},
      {FS::kFat12, 4159 * 512, 512, "4,071 clusters"},
      {FS::kFat12, 4160 * 512, 512, "past 4,084"},
      {FS::kFat12, 32767 * 512, 4096, "4,083 clusters"},
      {FS::kFat12, 16 * kMiB, 4096, "past 4,084"},
      {FS::kFat12, 16 * kMiB, 0, "a larger cluster"},
      {FS::kFat12, 256 * kMiB, 0, "no cluster size holds it"},
      // FAT12 up to 4,084 clusters, FAT16 from 4,087: neither makes 4,085 or 4,086.
      {FS::kFat12, 66979840, 16384, "4,084 clusters"},
      {FS::kFat16, 66979840, 16384, "4,084 clusters"},
      {FS::kFat12, 66996224, 16384, "4,085 clusters"},
      {FS::kFat16, 66996224, 16384, "4,085 clusters"},
      {FS::kFat16, 67012608, 16384, "4,086 clusters"},
      {FS::kFat16, 67028992, 16384, "4,087 clusters"},
      // FAT16 up to 65,524 clusters.
      {FS::kFat16, 262655 * 512, 2048, "65,519 clusters"},
      {FS::kFat16, 262656 * 512, 2048, "past 65,524"},
      {FS::kFat16, 2147474944, 32768, "65,524 clusters"},
      {FS::kFat16, 2147475456, 32768, "past 65,524"},
      {FS::kFat16, 300 * kMiB, 65536, "a root region of 2,048 entries"},
      // FAT16's pick at the help table's bounds and past them.
      {FS::kFat16, 4 * kMiB, 0, "none"},
      {FS::kFat16, 16 * kMiB - 512, 0, "below the table"},
      {FS::kFat16, 16 * kMiB, 0, "the table's first row"},
      {FS::kFat16, 128 * kMiB - 512, 0, "below 128 MiB"},
      {FS::kFat16, 128 * kMiB, 0, "128 MiB"},
      {FS::kFat16, 256 * kMiB, 0, "256 MiB"},
      {FS::kFat16, 512 * kMiB, 0, "512 MiB"},
      {FS::kFat16, kGiB, 0, "1 GiB"},
      {FS::kFat16, 2 * kGiB - 512, 0, "just under 2 GiB"},
      {FS::kFat16, 2 * kGiB, 0, "2 GiB"},
      {FS::kFat16, 4 * kGiB - 512, 0, "none"},
      // FAT32 from 65,525 clusters.
      {FS::kFat32, 66591 * 512, 512, "below 65,525"},
      {FS::kFat32, 66592 * 512, 512, "65,534 clusters"},
      {FS::kFat32, 8388386ull * 512, 65536, "65,524 clusters"},
      {FS::kFat32, 8388387ull * 512, 65536, "65,525 clusters"},
      {FS::kFat32, 1024 * kMiB, 16384, "65,502 clusters"},
      // FAT32's pick.
      {FS::kFat32, 32 * kMiB, 0, "too few clusters"},
      {FS::kFat32, 260 * kMiB, 0, "260 MiB"},
      {FS::kFat32, 260 * kMiB + 512, 0, "past 260 MiB"},
      {FS::kFat32, 8 * kGiB, 0, "8 GiB"},
      {FS::kFat32, 8 * kGiB + 512, 0, "past 8 GiB"},
      {FS::kFat32, 16 * kGiB + 512, 0, "past 16 GiB"},
      {FS::kFat32, 32 * kGiB + 512, 0, "past 32 GiB"},
  };
  // An ASSERT that fails inside the helper ends only that call, so the remaining cases still run.
  for (const Case& c : cases) ExpectTheToolsLayout(c);
}

TEST(VolumeLayout, ExfatIsWhatMkfsExfatMakes) {
  // One tool writes the volume and the other reads its free clusters, so neither is enough alone.
  if (!test_support::HaveTool("mkfs.exfat") || !test_support::HaveTool("dump.exfat"))
    GTEST_SKIP() << "exfatprogs is not installed";
  using FS = FileSystem;
  // The smallest usable heap is three clusters: bitmap, up-case table and root. 2 MiB + 3 * 32 KiB
  // has exactly those and leaves nothing free, while 4 MiB in 1 MiB clusters has two and is
  // refused.
  const Case cases[] = {
      {FS::kExfat, 3 * kMiB, 512, "small"},
      {FS::kExfat, 64 * kMiB + 12345, 4096, "a size of no whole cluster"},
      {FS::kExfat, 300 * kMiB, 32768, ""},
      {FS::kExfat, kGiB, 512, "a bitmap of many clusters"},
      {FS::kExfat, 100 * kMiB, kMiB, ""},
      {FS::kExfat, kGiB, 32 * kMiB, "the largest cluster"},
      {FS::kExfat, 4 * kMiB, kMiB, "too small for its own structures"},
      {FS::kExfat, 2 * kMiB + 3 * 32768, 32768, "exactly its own structures"},
      {FS::kExfat, 2 * kMiB, 0, "no room past the FAT"},
      {FS::kExfat, 256 * kMiB, 0, "256 MiB"},
      {FS::kExfat, 256 * kMiB + 512, 0, "past 256 MiB"},
      {FS::kExfat, 32 * kGiB, 0, "32 GiB"},
      {FS::kExfat, 32 * kGiB + 512, 0, "past 32 GiB"},
  };
  for (const Case& c : cases) ExpectTheToolsLayout(c);
}

TEST(VolumeLayout, RefusedWithoutAsking) {
  // mkfs.exfat sizes its FAT in 32 bits; 2 TiB in 512-byte clusters is past that.
  EXPECT_FALSE(LayOut(FileSystem::kExfat, 2048 * kGiB, 512).has_value());
  // Past the 32 MiB limit on exFAT clusters; the next two lines try a FAT cluster over 64 KiB and
  // one that is no power of two.
  EXPECT_FALSE(LayOut(FileSystem::kExfat, kGiB, 64 * kMiB).has_value());
  EXPECT_FALSE(LayOut(FileSystem::kFat16, kGiB, 131072).has_value());
  EXPECT_FALSE(LayOut(FileSystem::kFat32, kGiB, 3000).has_value());
  // No sectors at all: the layout must refuse before it subtracts the reserved area and root from
  // an unsigned 0.
  EXPECT_FALSE(LayOut(FileSystem::kFat12, 0, 512).has_value());
  // Past 2^32 - 1 sectors mkfs.fat uses that many and leaves the rest unused.
  const auto capped = LayOut(FileSystem::kFat32, 3 * 1024 * kGiB, 65536);
  ASSERT_TRUE(capped.has_value());
  // Of 3 TiB, less than 2 TiB can be clusters, so over 1 TiB must show as overhead.
  EXPECT_GT(capped->overhead_bytes, kGiB * 1024);
  EXPECT_EQ(DefaultCluster(FileSystem::kFat32, 3 * 1024 * kGiB), 32768u);
}

TEST(VolumeLayout, EdgeMarksCountsNearTheTypeBoundaries) {
  // The range crosses the whole window around 4,085. 4,100 sectors are cut to 4,096 and give FAT12
  // 4,039 clusters, outside it; 4,128 give 4,071, inside it.
  for (std::uint64_t sectors = 4100; sectors < 4400; ++sectors) {
    for (const FileSystem fs : {FileSystem::kFat12, FileSystem::kFat16}) {
      const auto layout = LayOut(fs, sectors * 512, 512);
      // Around the limit each type refuses some sizes: FAT12 those with too many clusters, FAT16
      // those with too few.
      if (!layout) continue;
      // The window runs from 4,069 to 4,101, both included. The literal 4085 keeps this check
      // independent of the constant the layout uses.
      EXPECT_EQ(layout->edge, layout->clusters + 16 >= 4085 && layout->clusters <= 4085 + 16)
          << sectors;
    }
  }
  EXPECT_FALSE(LayOut(FileSystem::kExfat, 3 * kMiB, 512)->edge);
}

TEST(VolumeLayout, DosDefaultWhereTheHelpTableDiffersFromMkfsFat) {
  // An empty expectation has two meanings, no row in the table or the same size from both; the
  // remarks say which applies.
  const struct {
    std::uint64_t bytes;
    std::optional<std::uint64_t> dos;
  } cases[] = {
      {16 * kMiB - 1, std::nullopt},  // no row
      {100 * kMiB, std::nullopt},     // both 2 KiB
      {128 * kMiB, 4096},             // mkfs.fat: 2 KiB
      {256 * kMiB, 8192},             // mkfs.fat: 4 KiB
      {1536 * kMiB, std::nullopt},    // both 32 KiB
      {2 * kGiB - 512, 32768},        // mkfs.fat: 64 KiB
      {2 * kGiB, std::nullopt},       // no row
  };
  // At 128 MiB, 2 KiB clusters come to 65,399, still within FAT16's 65,524, so mkfs.fat stays at 2
  // KiB where the table says 4 KiB.
  for (const auto& c : cases) EXPECT_EQ(DosDefaultCluster(c.bytes), c.dos) << c.bytes;
}

TEST(VolumeLayout, FormatCommandsAsAShellReadsThem) {
  // mkfs.fat takes sectors per cluster, so 32768 becomes 64, while mkfs.exfat takes a size, with K
  // or M only where it divides evenly. An apostrophe closes the quotes, is escaped, and opens them
  // again; a leading "-" gets "./" so that it is not read as an option.
  const struct {
    FileSystem fs;
    std::uint64_t cluster;
    const char* device;
    const char* command;
  } cases[] = {
      {FileSystem::kFat32, 32768, "/dev/sdb1", "mkfs.fat -F 32 -S 512 -s 64 /dev/sdb1"},
      {FileSystem::kFat16, 2048, "card.img", "mkfs.fat -F 16 -S 512 -s 4 card.img"},
      {FileSystem::kFat12, 512, "DEVICE", "mkfs.fat -F 12 -S 512 -s 1 DEVICE"},
      {FileSystem::kExfat, 32768, "/dev/sdb1", "mkfs.exfat -c 32K /dev/sdb1"},
      {FileSystem::kExfat, 512, "/dev/sdb1", "mkfs.exfat -c 512 /dev/sdb1"},
      {FileSystem::kExfat, 4 * kMiB, "/dev/sdb1", "mkfs.exfat -c 4M /dev/sdb1"},
      {FileSystem::kFat32, 4096, "my card.img", "mkfs.fat -F 32 -S 512 -s 8 'my card.img'"},
      {FileSystem::kFat32, 4096, "it's.img", "mkfs.fat -F 32 -S 512 -s 8 'it'\\''s.img'"},
      {FileSystem::kExfat, 4096, "$(reboot).img", "mkfs.exfat -c 4K '$(reboot).img'"},
      {FileSystem::kExfat, 4096, "-n.img", "mkfs.exfat -c 4K ./-n.img"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCommand(c.fs, c.cluster, c.device), c.command);
}

}  // namespace
}  // namespace compare
