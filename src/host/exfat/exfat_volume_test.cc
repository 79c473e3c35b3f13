// The exFAT volume reader against crafted images, each damage one field changed, and against
// images that mkfs.exfat makes and exfat-fuse fills, with exfatprogs' tools as the reference.
#include "host/exfat/exfat_volume.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "support/exfat_image.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::CraftedExfat;
using test_support::TempTree;

// Opens images with known contents or known damage and compares what ExfatVolume reports with the
// expected figures. The crafted tests build an image in memory, change single bytes or FAT links
// and write it to a temporary folder; the tools tests make images with mkfs.exfat and skip
// themselves where the tools or the mount are not available. ReasonOf gives the reason of a
// refused opening, and an empty string means that the volume opened.
std::string ReasonOf(const std::string& path, int partition = 0) {
  try {
    ExfatVolume::Open(path, partition);
  } catch (const VolumeError& error) {
    return error.reason;
  }
  return "";
}

// A name met twice keeps its last entry. Looking up a missing name with [] adds an empty entry, so
// a lost file shows up as wrong fields and not as a crash.
std::map<std::string, ExfatEntry> ByName(const std::vector<ExfatEntry>& entries) {
  std::map<std::string, ExfatEntry> named;
  for (const ExfatEntry& entry : entries) named[entry.name] = entry;
  return named;
}

TEST(ExfatVolumeCraftedTest, ReadsAWellFormedVolume) {
  TempTree tree("exfatvol");
  CraftedExfat image;  // 64 clusters of 4 KiB
  // 10000 bytes take three clusters of 4096. The value returned is the place of the file's set in
  // the image, from which FirstCluster finds its data.
  const std::size_t contiguous = image.File(CraftedExfat::kRoot, "Holiday photo.jpg", 10000);
  image.File(CraftedExfat::kRoot, "chained.txt", 5000, false, kExfatArchive | kExfatHidden);
  image.File(CraftedExfat::kRoot, "empty", 0);
  const std::uint32_t dcim = image.Folder(CraftedExfat::kRoot, "DCIM");
  image.File(dcim, "IMG_0001.JPG", 4096);
  const auto volume = ExfatVolume::Open(image.Write(tree));
  EXPECT_EQ(volume->cluster_bytes(), 4096u);
  EXPECT_EQ(volume->total_clusters(), 64u);
  EXPECT_EQ(volume->serial(), 0x1234ABCDu);
  EXPECT_EQ(volume->label(), "CRAFTED");
  EXPECT_FALSE(volume->from_backup());
  // Bitmap, up-case table, root, 3 + 2 clusters of files, the folder and its file.
  EXPECT_EQ(volume->free_clusters(), 64u - 3 - 5 - 2);
  std::vector<ExfatEntry> entries;
  const ExfatRead root = volume->ReadDirectory(volume->Root(), entries);
  EXPECT_TRUE(root.readable);
  EXPECT_EQ(root.damaged, 0u);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "Holiday photo.jpg");  // in on-disk order
  // The fourth entry and not a later one: the root's bitmap, up-case table and label entries are
  // not listed as files.
  EXPECT_EQ(entries[3].name, "DCIM");
  auto named = ByName(entries);
  EXPECT_EQ(named["Holiday photo.jpg"].size, 10000u);
  EXPECT_TRUE(named["Holiday photo.jpg"].contiguous);
  EXPECT_FALSE(named["chained.txt"].contiguous);
  EXPECT_EQ(named["chained.txt"].attributes, kExfatArchive | kExfatHidden);
  EXPECT_TRUE(named["DCIM"].IsDirectory());
  EXPECT_EQ(named["DCIM"].modified.stamp, CraftedExfat::kStamp);
  std::string bytes;
  ASSERT_TRUE(volume->ReadFile(named["Holiday photo.jpg"], bytes));
  ASSERT_EQ(bytes.size(), 10000u);
  // Each cluster of file data is filled with one letter that follows from its number, so a read
  // from a wrong cluster shows.
  const char first = static_cast<char>('a' + image.FirstCluster(contiguous) % 26);
  EXPECT_EQ(bytes[0], first);
  // Byte 9999 lies in the third cluster (9999 / 4096 = 2), hence the first cluster's number plus
  // 2.
  EXPECT_EQ(bytes[9999], static_cast<char>('a' + (image.FirstCluster(contiguous) + 2) % 26));
  // The same string still holds the 10000 bytes read before, so a size of 5000 also shows that
  // ReadFile replaces the contents.
  ASSERT_TRUE(volume->ReadFile(named["chained.txt"], bytes));
  EXPECT_EQ(bytes.size(), 5000u);
  ASSERT_TRUE(volume->ReadFile(named["empty"], bytes));
  EXPECT_EQ(bytes, "");
  std::uint64_t clusters = 0;
  ASSERT_TRUE(volume->StreamClusters(named["chained.txt"], clusters));
  // 5000 bytes run over one cluster of 4096 into a second.
  EXPECT_EQ(clusters, 2u);
  ASSERT_TRUE(volume->ReadDirectory(named["DCIM"], entries).readable);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "IMG_0001.JPG");
}

TEST(ExfatVolumeCraftedTest, SizesPastFourGibibytesKeepEveryBit) {
  TempTree tree("exfatvol");
  CraftedExfat image(11, 6000);  // 1 MiB clusters, a volume of 6,000 MiB left as a hole
  // Cut to 32 bits, this size would be 1 GiB + 12345, so a lost high half cannot go unnoticed.
  const std::uint64_t size = (std::uint64_t{5} << 30) + 12345;
  image.File(CraftedExfat::kRoot, "video.mts", size);
  const auto volume = ExfatVolume::Open(image.Write(tree));
  std::vector<ExfatEntry> entries;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries).readable);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, size);
  std::uint64_t clusters = 0;
  ASSERT_TRUE(volume->StreamClusters(entries[0], clusters));
  // 5 GiB are 5120 clusters of 1 MiB, and the 12345 bytes past them need one more.
  EXPECT_EQ(clusters, 5121u);
  EXPECT_EQ(volume->free_clusters(), 6000u - 3 - 5121);
  EXPECT_EQ(volume->volume_bytes(), std::uint64_t{6000 + 1} << 20);  // the heap after 1 MiB
}

TEST(ExfatVolumeCraftedTest, RefusesWhatIsNoWholeVolume) {
  TempTree tree("exfatvol");
  tree.Put("text.img", std::string(8192, 'x'));
  EXPECT_EQ(ReasonOf(tree.Path("text.img")), "no exFAT boot sector");
  tree.Put("tiny.img", "short");
  EXPECT_EQ(ReasonOf(tree.Path("tiny.img")), "too short for an exFAT volume");
  EXPECT_EQ(ReasonOf(tree.root()), "not a regular file or block device");
  // A volume with a boot sector of another file system must be refused for what it is, not only
  // files without one.
  const test_support::FatImage fat(16, 16384, 4);
  EXPECT_EQ(ReasonOf(fat.path()), "no exFAT boot sector");

  struct Case {
    const char* what;
    std::function<void(CraftedExfat&)> damage;
    const char* reason;
  };
  // Bytes 108 and 109 are powers of two: 8 makes sectors of 256 bytes, and 17 makes clusters of
  // 512 << 17 = 64 MiB. Root cluster 70 lies past 65, the last of 64 clusters. The bitmap case
  // clears the high bit of its entry's type, and the table case maps the letter a to itself, which
  // changes the checksum.
  const Case cases[] = {
      {"sectors of 256 bytes", [](CraftedExfat& v) { v.bytes[108] = 8; },
       "no exFAT boot sector: its sector or cluster size is outside the format"},
      {"clusters of 64 MiB", [](CraftedExfat& v) { v.bytes[109] = 17; },
       "no exFAT boot sector: its sector or cluster size is outside the format"},
      {"a FAT too short", [](CraftedExfat& v) { v.bytes[84] = 0; },
       "no exFAT boot sector: its layout does not fit together"},
      {"the root past the heap", [](CraftedExfat& v) { v.bytes[96] = 70; },
       "the root directory lies outside the volume"},
      {"no bitmap entry",
       [](CraftedExfat& v) { v.bytes[v.ClusterOffset(CraftedExfat::kRoot) + 32] = 0x01; },
       "the root directory holds no allocation bitmap"},
      {"an up-case table that fails its checksum",
       [](CraftedExfat& v) { v.bytes[v.ClusterOffset(3) + 2 * 'a'] = 'a'; },
       "the up-case table is damaged"},
      {"a root whose chain loops", [](CraftedExfat& v) { v.SetFat(CraftedExfat::kRoot, 4); },
       "the root directory's clusters are damaged"},
  };
  for (const Case& c : cases) {
    // A fresh image for each case, so that one damage cannot hide behind another.
    CraftedExfat image;
    c.damage(image);
    EXPECT_EQ(ReasonOf(image.Write(tree)), c.reason) << c.what;
  }
  CraftedExfat cut;
  const std::string path = cut.Write(tree);
  // 40 * 4096 bytes are less than the heap of 64 clusters alone, so the file must be found too
  // short.
  ASSERT_EQ(truncate(path.c_str(), 40 * 4096), 0);
  EXPECT_EQ(ReasonOf(path), "truncated: the volume is larger than the file");
}

// The main boot region checked against its checksum sector: damaged, the backup is read (and
// said so); both damaged, the volume is refused.
TEST(ExfatVolumeCraftedTest, TheBackupBootRegionStandsInForADamagedMainOne) {
  TempTree tree("exfatvol");
  CraftedExfat image;
  image.File(CraftedExfat::kRoot, "kept.txt", 100);
  image.Seal();
  // Flipped after Seal took the checksum, so the stored sum no longer fits the main region.
  image.bytes[200] ^= 1;  // in the boot code: only the checksum tells
  tree.Put("main.img", image.bytes);
  // Sets the file's size to 70 clusters' worth, room for the heap's 64 and for what stands before
  // it; otherwise a size check could refuse the image first.
  ASSERT_EQ(truncate(tree.Path("main.img").c_str(), 70 * 4096), 0);
  const auto volume = ExfatVolume::Open(tree.Path("main.img"));
  EXPECT_TRUE(volume->from_backup());
  std::vector<ExfatEntry> entries;
  EXPECT_TRUE(volume->ReadDirectory(volume->Root(), entries).readable);
  EXPECT_EQ(entries.size(), 1u);
  // The flags and the use figure change as a volume is used: the checksum leaves them out.
  image.Seal();
  // Seal has just taken the sum again with byte 200 as it now is, so only these two bytes could
  // make the main region fail.
  image.bytes[106] = 2;
  image.bytes[112] = 50;
  tree.Put("flags.img", image.bytes);
  ASSERT_EQ(truncate(tree.Path("flags.img").c_str(), 70 * 4096), 0);
  EXPECT_FALSE(ExfatVolume::Open(tree.Path("flags.img"))->from_backup());
  image.Seal();
  image.bytes[201] ^= 1;
  // The backup region starts at sector 12, so this is the same byte as in the line above, one
  // region further on.
  image.bytes[12 * 512 + 201] ^= 1;
  tree.Put("both.img", image.bytes);
  ASSERT_EQ(truncate(tree.Path("both.img").c_str(), 70 * 4096), 0);
  EXPECT_EQ(ReasonOf(tree.Path("both.img")), "the boot region's checksum does not match");
}

// Each damage of one field leaves out the set it touches and counts it, the rest of the
// folder read; none takes long.
TEST(ExfatVolumeCraftedTest, DamagedSetsAreLeftOutAndCounted) {
  TempTree tree("exfatvol");
  struct Case {
    const char* what;
    // `set` is the place of the damaged file's set in the image: its file entry at 0, its stream
    // entry at 32 and its name entry at 64.
    std::function<void(CraftedExfat&, std::size_t set)> damage;
    bool only_in_a_walk;  // found by the checks of a walk over many streams
  };
  // Bytes 1 and 2 of a set are its count of secondary entries and the start of its checksum. Cases
  // that change other bytes of the set call Reseal, so that the checksum fits again and the check
  // under test is the one that fails. The cases that change only the FAT or the bitmap leave the
  // set itself alone.
  const Case cases[] = {
      {"a set checksum", [](CraftedExfat& v, std::size_t set) { v.bytes[set + 2] ^= 1; }, false},
      {"a name that does not match its hash",
       [](CraftedExfat& v, std::size_t set) {
         // The first letter of the name, stored as UTF-16 behind the name entry's two leading
         // bytes.
         v.bytes[set + 64 + 2] = 'Q';
         v.Reseal(set);
       },
       false},
      {"a stream past the heap",
       [](CraftedExfat& v, std::size_t set) {
         v.bytes[set + 32 + 20] = 64;  // clusters 64 and 65: 65 is the last
         v.Reseal(set);
       },
       false},
      {"a set cut short",
       [](CraftedExfat& v, std::size_t set) {
         // The set has two secondary entries, so a count of three makes the next file entry come
         // too early. That file, after.txt, must still be read.
         v.bytes[set + 1] = 3;
         v.Reseal(set);
       },
       false},
      {"a chain that loops",
       [](CraftedExfat& v, std::size_t set) {
         const std::uint32_t first = v.FirstCluster(set);
         // The 9000 bytes take three clusters; the second now leads back to the first, and the end
         // mark is never met.
         v.SetFat(first + 1, first);
       },
       false},
      {"a chain that meets a free cluster",
       [](CraftedExfat& v, std::size_t set) { v.SetFat(v.FirstCluster(set), 0); }, false},
      {"a chain that crosses another",
       [](CraftedExfat& v, std::size_t set) {
         // The set of before.txt takes three entries, 96 bytes, just ahead. The chain then has its
         // own two clusters and the two of before.txt, enough for 9000 bytes, so on its own it
         // passes.
         v.SetFat(v.FirstCluster(set) + 1, v.FirstCluster(set - 96));  // into "before.txt"
       },
       true},
      {"a bitmap that marks the file's clusters free",
       [](CraftedExfat& v, std::size_t set) { v.SetBit(v.FirstCluster(set) + 1, false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CraftedExfat image;
    // Stands first so that it claims its clusters first; in the crossing case the walk then leaves
    // out damaged.txt and keeps this one.
    image.File(CraftedExfat::kRoot, "before.txt", 8000, false);
    const std::size_t set = image.File(CraftedExfat::kRoot, "damaged.txt", 9000, false);
    image.File(CraftedExfat::kRoot, "after.txt", 10);
    c.damage(image, set);
    const auto start = std::chrono::steady_clock::now();
    const auto volume = ExfatVolume::Open(image.Write(tree));
    std::vector<ExfatEntry> entries;
    ExfatRead read = volume->ReadDirectory(volume->Root(), entries);
    EXPECT_TRUE(read.readable);
    // Without a walk no stream is compared with another or with the bitmap, so those two cases
    // pass and all three files are listed.
    EXPECT_EQ(read.damaged, c.only_in_a_walk ? 0u : 1u);
    EXPECT_EQ(entries.size(), c.only_in_a_walk ? 3u : 2u);
    // A walk serves one pass over the folders. Its claims stay, so a second pass with the same
    // walk would find streams crossing themselves.
    ExfatWalk walk(volume->total_clusters());
    read = volume->ReadDirectory(volume->Root(), entries, &walk);
    EXPECT_EQ(read.damaged, 1u);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "before.txt");
    EXPECT_EQ(entries[1].name, "after.txt");
    // Bounds the time of each case, so that a loop followed for long fails even if it ends at
    // last.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
}

TEST(ExfatVolumeCraftedTest, DeletedSetsAndBenignEntriesAreSkipped) {
  TempTree tree("exfatvol");
  CraftedExfat image;
  const std::size_t gone = image.File(CraftedExfat::kRoot, "deleted.txt", 100);
  image.File(CraftedExfat::kRoot, "kept.txt", 100);
  // Clears the high bit of the type byte in all three entries of the set: file, stream and name.
  for (std::size_t i = 0; i < 3; ++i) image.bytes[gone + 32 * i] &= 0x7F;  // no longer in use
  // A vendor extension (benign) after the names of a set is part of it.
  const std::size_t vendor = image.Set(CraftedExfat::kRoot, "vendor", 0x20, 0, 0, false);
  // Raises the count from two secondary entries to three, so that the entry written at byte 96,
  // right after the name entry, belongs to the set.
  image.bytes[vendor + 1] = 3;
  image.bytes[vendor + 96] = static_cast<char>(0xE0);
  // The count and the added entry both enter the checksum, so without this the set would be
  // damaged and not benign.
  image.Reseal(vendor);
  const auto volume = ExfatVolume::Open(image.Write(tree));
  std::vector<ExfatEntry> entries;
  const ExfatRead read = volume->ReadDirectory(volume->Root(), entries);
  EXPECT_EQ(read.damaged, 0u);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "kept.txt");
  EXPECT_EQ(entries[1].name, "vendor");
}

TEST(ExfatVolumeCraftedTest, AFolderWhoseChainLoopsCannotBeRead) {
  TempTree tree("exfatvol");
  CraftedExfat image;
  const std::uint32_t folder = image.Folder(CraftedExfat::kRoot, "LOOP");
  // The folder's only cluster names itself as the next one.
  image.SetFat(folder, folder);
  const auto volume = ExfatVolume::Open(image.Write(tree));
  std::vector<ExfatEntry> entries;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries).readable);
  ASSERT_EQ(entries.size(), 0u);  // its set's stream loops: left out and counted
  // The root's listing leaves the folder out, so an entry is built by hand to show that
  // ReadDirectory refuses the loop itself. contiguous stays false, which sends the read through
  // the FAT, and the chain is followed to its end although 4096 bytes need only one cluster.
  ExfatEntry loop;
  loop.attributes = kExfatDirectory;
  loop.first_cluster = folder;
  loop.size = 4096;
  EXPECT_FALSE(volume->ReadDirectory(loop, entries).readable);
}

// Images of several sizes and cluster sizes from mkfs.exfat: the figures dump.exfat gives.
TEST(ExfatVolumeToolsTest, FiguresEqualDumpExfats) {
  if (!test_support::ExfatToolsAvailable()) GTEST_SKIP() << "mkfs.exfat is needed";
  TempTree tree("exfatvol");
  struct Size {
    std::uint64_t bytes;
    std::uint64_t cluster;
  };
  // The clusters asked for run from 4 KiB up to 32 MiB, half the 64 MiB that the crafted test sees
  // refused.
  for (const Size size : {Size{8 << 20, 4096}, Size{64 << 20, 32768}, Size{1ull << 30, 131072},
                          Size{4ull << 30, 32ull << 20}, Size{300ull << 30, 0}}) {
    SCOPED_TRACE(std::to_string(size.bytes) + " bytes, clusters of " +
                 std::to_string(size.cluster));
    const std::string path = tree.Path("card.img");
    // Each size uses the same path, so the image before it is removed first; on the first turn
    // there is nothing to remove and the result is ignored.
    unlink(path.c_str());
    test_support::MakeExfat(path, size.bytes, size.cluster, "CARD");
    const auto volume = ExfatVolume::Open(path);
    EXPECT_EQ(test_support::ExfatDumpFigure(path, "Cluster size"), volume->cluster_bytes());
    EXPECT_EQ(test_support::ExfatDumpFigure(path, "Total Clusters"), volume->total_clusters());
    EXPECT_EQ(test_support::ExfatFreeClusters(path), volume->free_clusters());
    EXPECT_EQ(volume->volume_bytes(), size.bytes);
    EXPECT_EQ(volume->label(), "CARD");
  }
}

// A card's volume inside an MBR partition table, as a card's first partition: found by its
// slot's type or named by its slot, read at its place (the figures dump.exfat gives of the
// volume alone, a file's bytes), an empty slot refused.
TEST(ExfatVolumeToolsTest, AVolumeInAPartitionIsReadAtItsPlace) {
  if (!test_support::ExfatToolsAvailable()) GTEST_SKIP() << "mkfs.exfat is needed";
  if (const std::string why = test_support::ExfatMount::Unavailable(); !why.empty())
    GTEST_SKIP() << why;
  TempTree tree("exfatvol");
  const std::string card = tree.Path("card.img");
  test_support::MakeExfat(card, 16 << 20, 4096, "PART2");
  {
    // The braces end the mount's life before the image is read below, so the copy is not taken
    // while the volume is still mounted.
    test_support::ExfatMount mount(card);
    ASSERT_FALSE(mount.path().empty()) << "exfat-fuse did not mount " << card;
    mount.Put("DCIM/inside.txt", "inside");
  }
  std::ifstream in(card, std::ios::binary);
  const std::string volume_bytes{std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>()};
  const std::string disk = test_support::DiskAround(tree, volume_bytes, 0x07);
  // 0 finds the partition by its type and 2 names its slot; both must lead to the same volume.
  for (const int partition : {0, 2}) {
    SCOPED_TRACE(partition);
    const auto volume = ExfatVolume::Open(disk, partition);
    // The partition starts at sector 2048, which is byte 1048576 of the disk.
    EXPECT_EQ(volume->volume_offset(), std::uint64_t{2048} * 512);
    EXPECT_EQ(volume->volume_bytes(), std::uint64_t{16} << 20);
    EXPECT_EQ(volume->label(), "PART2");
    EXPECT_EQ(test_support::ExfatFreeClusters(card), volume->free_clusters());
    std::vector<ExfatEntry> entries;
    ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries).readable);
    // DCIM alone: the folder that Put made for the file.
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(volume->ReadDirectory(entries[0], entries).readable);
    ASSERT_EQ(entries.size(), 1u);
    std::string bytes;
    ASSERT_TRUE(volume->ReadFile(entries[0], bytes));
    EXPECT_EQ(bytes, "inside");
  }
  EXPECT_EQ(ReasonOf(disk, 1), "partition 1 is empty");
  // The bare image has no slots to choose from, so a partition number is refused and not ignored.
  EXPECT_EQ(ReasonOf(card, 2), "no partition table: the file is one volume");
}

// Files put through exfat-fuse on a loop device, in 512- and 4096-byte sectors: the names,
// sizes and free space the mounted volume and fsck.exfat show.
TEST(ExfatVolumeToolsTest, FilesPutThroughTheDriverReadAsTheDriverShowsThem) {
  if (!test_support::ExfatToolsAvailable()) GTEST_SKIP() << "mkfs.exfat is needed";
  if (const std::string why = test_support::ExfatMount::Unavailable(); !why.empty())
    GTEST_SKIP() << why;
  TempTree tree("exfatvol");
  for (const unsigned sector : {512u, 4096u}) {
    SCOPED_TRACE(sector);
    const std::string path = tree.Path("card" + std::to_string(sector) + ".img");
    test_support::MakeExfat(path, 64 << 20, 16384, "STICK", sector);
    // The sizes touch the edges of a 16384-byte cluster: 16384 fills one exactly, 5 bytes hardly
    // use one, 0 takes none, and 100000 needs seven, as six hold only 98304. One name goes beyond
    // ASCII.
    std::map<std::string, std::uint64_t> sizes = {{"DCIM/100CANON/IMG_0001.JPG", 100000},
                                                  {"DCIM/100CANON/IMG_0002.JPG", 16384},
                                                  {"A long name with blanks.txt", 5},
                                                  {"Grüße aus Köln.txt", 77},
                                                  {"empty", 0},
                                                  {"deep/er/still/file.bin", 40000}};
    {
      test_support::ExfatMount mount(path, sector);
      ASSERT_FALSE(mount.path().empty()) << "exfat-fuse did not mount " << path;
      for (const auto& [name, size] : sizes) mount.Put(name, std::string(size, 'x'));
      // A file made and removed leaves a deleted set behind, which must not turn up in the listing
      // or count as damage.
      mount.Put("removed.txt", "gone");
      ASSERT_EQ(unlink(mount.Path("removed.txt").c_str()), 0);
    }
    const auto volume = ExfatVolume::Open(path);
    EXPECT_EQ(volume->sector_bytes(), sector);
    EXPECT_EQ(volume->label(), "STICK");
    std::map<std::string, std::uint64_t> found;
    // Starts at 1 because the root counts as a directory in the figure compared with fsck.exfat
    // below.
    std::uint64_t folders = 1;
    // One walk for the whole tree, so that streams in different folders are checked against each
    // other as well.
    ExfatWalk walk(volume->total_clusters());
    std::vector<std::pair<std::string, ExfatEntry>> stack = {{"", volume->Root()}};
    std::vector<ExfatEntry> entries;
    while (!stack.empty()) {
      // Copied and not bound by reference, since pop_back destroys the element and the pushes
      // below may move the others.
      const auto [prefix, folder] = stack.back();
      stack.pop_back();
      const ExfatRead read = volume->ReadDirectory(folder, entries, &walk);
      ASSERT_TRUE(read.readable);
      EXPECT_EQ(read.damaged, 0u);
      for (const ExfatEntry& entry : entries) {
        if (entry.IsDirectory()) {
          ++folders;
          stack.push_back({prefix + entry.name + "/", entry});
        } else {
          found[prefix + entry.name] = entry.size;
        }
      }
    }
    // Equal maps mean that no file is missing, none is extra (removed.txt among them) and each
    // size fits.
    EXPECT_EQ(found, sizes);
    // The tool is often installed in a folder that an ordinary user's PATH lacks, so those are
    // added; -n keeps it from changing the image.
    const std::string fsck =
        test_support::Shell("PATH=$PATH:/usr/sbin:/sbin fsck.exfat -n " + path);
    // The paths above make five folders, six with the root, and six files, so the text sought is
    // "directories 6, files 6".
    EXPECT_NE(fsck.find("directories " + std::to_string(folders) + ", files " +
                        std::to_string(sizes.size())),
              std::string::npos)
        << fsck;
    EXPECT_EQ(test_support::ExfatFreeClusters(path), volume->free_clusters());
  }
}

}  // namespace
}  // namespace host
