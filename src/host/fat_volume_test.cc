/*
 * Checks FatVolume from two sides: against tiny images built byte by byte, where a damaged field
 * or chain can be placed exactly, and against images made by the real tools, whose figures and
 * names it must match. Crafted starts out well formed; tests add root entries and FAT links, write
 * the bytes to a temporary tree and open that path. Refusals at open arrive as FatVolumeError and
 * are compared through ReasonOf, while damage below the root shows as a false result of one read.
 */
#include "host/fat_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>

#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::FatImage;
using test_support::TempTree;

// ---- Crafted images: a FAT12 volume of 8 clusters of one 512-byte sector, one FAT, 16 root
// entries (sectors: boot 0, FAT 1, root 2, data 3-10), for the broken cases.

constexpr std::size_t kSector = 512;
constexpr std::size_t kRoot = 2 * kSector;
// Data clusters are numbered from 2, so cluster n starts at kData + (n - 2) * 512: cluster 2 at
// byte 1536, cluster 3 at 2048, and the last, 9, at 5120.
constexpr std::size_t kData = 3 * kSector;

// A whole image in memory, valid and without entries once constructed; offsets given to its
// helpers must stay within its 5632 bytes.
struct Crafted {
  std::string bytes = std::string(11 * kSector, '\0');

  Crafted() {
    // The fields follow each other from byte 0 without gaps, so changing the length of one shifts
    // all behind it. Numbers are little-endian: 0x00 0x02 at bytes 11 and 12 is 512.
    const unsigned char boot[] = {0xEB, 0x3C, 0x90, 'C', 'R', 'A', 'F', 'T', 'E', 'D', ' ',
                                  0x00, 0x02,  // bytes per sector
                                  1,           // sectors per cluster
                                  1, 0,        // reserved
                                  1,           // FATs
                                  16, 0,       // root entries
                                  11, 0,       // total sectors
                                  0xF8, 1, 0};  // media, sectors per FAT
    std::memcpy(bytes.data(), boot, sizeof boot);
    // 0x29 announces the serial number at 39 and the label at 43; the 0x55 0xAA at the end of the
    // sector marks it as a boot sector.
    bytes[38] = 0x29;
    Put32(39, 0xCAFEF00D);
    std::memcpy(bytes.data() + 43, "CRAFTED    ", 11);
    bytes[510] = 0x55;
    bytes[511] = static_cast<char>(0xAA);
    SetFat(0, 0xFF8);
    SetFat(1, 0xFFF);
  }
  void Put32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
  // Two FAT12 entries share three bytes, so the middle byte is masked to leave the neighbour's
  // half alone. With cluster 2 set to 3 and cluster 3 to 0xFFF, bytes 3 to 5 become 03 F0 FF, in
  // whichever order the two are set.
  void SetFat(std::uint32_t cluster, std::uint32_t value) {
    auto* fat = reinterpret_cast<unsigned char*>(bytes.data() + kSector);
    const std::size_t at = cluster + cluster / 2;
    if (cluster & 1) {
      fat[at] = static_cast<unsigned char>((fat[at] & 0x0F) | (value << 4 & 0xF0));
      fat[at + 1] = static_cast<unsigned char>(value >> 4);
    } else {
      fat[at] = static_cast<unsigned char>(value);
      fat[at + 1] = static_cast<unsigned char>((fat[at + 1] & 0xF0) | (value >> 8 & 0x0F));
    }
  }
  // A short entry at `at` (an offset into the image).
  void Entry(std::size_t at, const char* name11, unsigned char attributes, std::uint16_t cluster,
             std::uint32_t size) {
    // Eleven bytes are copied, without a dot or a terminator, so name11 must be padded with spaces
    // to 8 + 3 characters.
    std::memcpy(bytes.data() + at, name11, 11);
    bytes[at + 11] = static_cast<char>(attributes);
    bytes[at + 26] = static_cast<char>(cluster & 0xFF);
    bytes[at + 27] = static_cast<char>(cluster >> 8);
    Put32(at + 28, size);
  }
  std::string Write(const TempTree& tree) const {
    tree.Put("crafted.img", bytes);
    return tree.Path("crafted.img");
  }
};

std::string ReasonOf(const std::string& path, int partition = 0) {
  try {
    FatVolume::Open(path, partition);
  } catch (const FatVolumeError& error) {
    return error.reason;
  }
  return "";
}

TEST(FatVolumeCraftedTest, ReadsAWellFormedVolume) {
  TempTree tree("fatvol");
  Crafted image;
  image.Entry(kRoot, "CRAFTED    ", kFatVolumeLabel, 0, 0);
  // 600 bytes take two clusters, 512 + 88, so the read must follow the link from cluster 2 to 3;
  // those two leave 6 of the 8 clusters free.
  image.Entry(kRoot + 32, "README  TXT", kFatArchive, 2, 600);
  image.SetFat(2, 3);
  image.SetFat(3, 0xFFF);
  image.bytes[kData] = 'A';
  image.bytes[kData + kSector] = 'B';
  const auto volume = FatVolume::Open(image.Write(tree));
  EXPECT_EQ(volume->type(), FatType::kFat12);
  EXPECT_EQ(volume->total_clusters(), 8u);
  EXPECT_EQ(volume->free_clusters(), 6u);
  EXPECT_EQ(volume->serial(), 0xCAFEF00Du);
  EXPECT_EQ(volume->label(), "CRAFTED");
  std::vector<FatEntry> entries;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries));
  ASSERT_EQ(entries.size(), 1u);  // the label is no entry
  EXPECT_EQ(entries[0].short_name.view(), "README.TXT");
  std::string bytes;
  ASSERT_TRUE(volume->ReadFile(entries[0], bytes));
  ASSERT_EQ(bytes.size(), 600u);
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes[512], 'B');
}

TEST(FatVolumeCraftedTest, RefusesWhatIsNoWholeVolume) {
  TempTree tree("fatvol");
  tree.Put("text.img", std::string(4096, 'x'));
  EXPECT_EQ(ReasonOf(tree.Path("text.img")), "no FAT boot sector");
  tree.Put("tiny.img", "short");
  EXPECT_EQ(ReasonOf(tree.Path("tiny.img")), "too short for a FAT volume");
  Crafted image;
  tree.Put("cut.img", image.bytes.substr(0, 6 * kSector));
  EXPECT_EQ(ReasonOf(tree.Path("cut.img")), "truncated: the volume is larger than the file");
  Crafted bad_sector_size;
  // Only the low byte changes: 0x0200 becomes 0x0210, 528 bytes, which is no sector size FAT
  // knows.
  bad_sector_size.bytes[11] = 0x10;
  tree.Put("sector.img", bad_sector_size.bytes);
  EXPECT_EQ(ReasonOf(tree.Path("sector.img")), "no FAT boot sector");
  EXPECT_EQ(ReasonOf(tree.root()), "not a regular file or block device");
  EXPECT_NE(ReasonOf(tree.Path("missing.img")), "");
}

TEST(FatVolumeCraftedTest, BrokenChainsFailTheirEntryOnly) {
  TempTree tree("fatvol");
  Crafted image;
  // 1500 bytes need three clusters, and a reader that only counted them would take 2, 3, 2 and
  // report success; the repeat itself has to be noticed.
  image.Entry(kRoot, "LOOP    TXT", kFatArchive, 2, 1500);
  image.SetFat(2, 3);
  image.SetFat(3, 2);  // back to the start
  image.Entry(kRoot + 32, "OUTSIDE TXT", kFatArchive, 4, 1000);
  image.SetFat(4, 200);  // beyond the 8 clusters
  // A directory's entry carries size 0, so its chain alone says where it ends, and only a check on
  // the chain can stop this read.
  image.Entry(kRoot + 64, "ENDLESS    ", kFatDirectory, 5, 0);
  image.SetFat(5, 5);  // a directory that never ends
  image.Entry(kRoot + 96, "FREE    TXT", kFatArchive, 6, 1000);  // its second cluster is free
  image.SetFat(6, 7);
  image.Entry(kRoot + 128, "SHORT   TXT", kFatArchive, 8, 2000);  // one cluster for 2000 bytes
  image.SetFat(8, 0xFFF);
  const auto volume = FatVolume::Open(image.Write(tree));
  std::vector<FatEntry> entries;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries));
  ASSERT_EQ(entries.size(), 5u);
  std::string bytes;
  for (const FatEntry& entry : entries) {
    SCOPED_TRACE(std::string(entry.short_name.view()));
    if (entry.IsDirectory()) {
      std::vector<FatEntry> inside;
      EXPECT_FALSE(volume->ReadDirectory(entry, inside));
    } else {
      EXPECT_FALSE(volume->ReadFile(entry, bytes));
    }
  }
  std::uint32_t length = 0;
  EXPECT_FALSE(volume->ChainLength(2, length));
  EXPECT_FALSE(volume->ChainLength(0, length));
}

TEST(FatVolumeCraftedTest, LongNamesNeedTheirOrderAndChecksum) {
  TempTree tree("fatvol");
  Crafted image;
  const char short_name[] = "HELLOW~1TXT";
  // The checksum runs over the 11 raw bytes of the short entry, without a dot, and ties its
  // long-name entries to it.
  const unsigned char sum = ShortNameChecksum(reinterpret_cast<const unsigned char*>(short_name));
  // "Hello world.txt" in two long-name entries, the last part first.
  auto long_entry = [&](std::size_t at, unsigned char order, std::u16string part,
                        unsigned char checksum) {
    // Where the 13 UTF-16 units lie in a 32-byte entry: five from byte 1, six from 14 and two from
    // 28, around the attributes, the checksum and the cluster field.
    static constexpr int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    image.bytes[at] = static_cast<char>(order);
    image.bytes[at + 11] = 0x0F;
    image.bytes[at + 13] = static_cast<char>(checksum);
    // A part shorter than 13 units ends in one 0 and is filled up with 0xFFFF: "xt" becomes x, t,
    // 0 and ten fillers. "Hello world.t" is exactly 13 long and gets no 0.
    part.resize(13, u'\xFFFF');
    if (part.find(u'\xFFFF') != std::u16string::npos) part[part.find(u'\xFFFF')] = 0;
    for (int i = 0; i < 13; ++i) {
      image.bytes[at + kOffsets[i]] = static_cast<char>(part[i] & 0xFF);
      image.bytes[at + kOffsets[i] + 1] = static_cast<char>(part[i] >> 8);
    }
  };
  // 0x42 is part 2 with 0x40 added to mark the last part, which comes first on disk; part 1
  // follows as 0x01.
  long_entry(kRoot, 0x42, u"xt", sum);
  long_entry(kRoot + 32, 0x01, u"Hello world.t", sum);
  image.Entry(kRoot + 64, short_name, kFatArchive, 0, 0);
  long_entry(kRoot + 96, 0x42, u"xt", sum);
  long_entry(kRoot + 128, 0x01, u"Hello world.t", sum);
  image.Entry(kRoot + 160, "OTHER   TXT", kFatArchive, 0, 0);  // not the entry they belong to
  // Carries the checksum of the short entry at kRoot + 256, so comparing sums alone would give
  // that entry the name Lost; the deleted entry between them has to break the link.
  long_entry(kRoot + 192, 0x41, u"Lost", sum);
  image.Entry(kRoot + 224, "\xE5OST    TXT", kFatArchive, 0, 0);  // deleted with its entries
  image.Entry(kRoot + 256, short_name, kFatArchive, 0, 0);
  const auto volume = FatVolume::Open(image.Write(tree));
  std::vector<FatEntry> entries;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].long_name, "Hello world.txt");
  EXPECT_EQ(entries[0].short_name.view(), "HELLOW~1.TXT");
  EXPECT_EQ(entries[1].long_name, "");
  EXPECT_EQ(entries[2].long_name, "");
}

// ---- Images made by mkfs.fat and filled by mtools, compared with what mtools reports.

class FatVolumeToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  }
};

// The figure may be printed in groups of digits: "1 452 032 bytes free" is read as 1452032.
std::uint64_t FreeBytesOfMdir(const std::string& listing) {
  std::smatch match;
  const std::regex free_line("([0-9 ]+) bytes free");
  EXPECT_TRUE(std::regex_search(listing, match, free_line)) << listing;
  std::string digits = match[1];
  std::erase(digits, ' ');
  return std::stoull(digits);
}

TEST_F(FatVolumeToolsTest, FiguresMatchMtoolsForEachFatType) {
  struct Case {
    int bits;
    int kilobytes;
    int cluster;
    FatType type;
  };
  // The sizes land in each type's range of cluster counts: 1440 KB in 512-byte clusters is at most
  // 2880, below 4085; 16384 KB in 2048-byte ones at most 8192; 65536 KB in 512-byte ones at most
  // 131072, still well above 65525.
  for (const Case& c : {Case{12, 1440, 1, FatType::kFat12}, Case{16, 16384, 4, FatType::kFat16},
                        Case{32, 65536, 1, FatType::kFat32}}) {
    SCOPED_TRACE(c.bits);
    FatImage image(c.bits, c.kilobytes, c.cluster, "TESTDISK");
    image.Put("::/A.TXT", std::string(5000, 'a'));
    image.MakeFolder("::/SUB");
    image.Put("::/SUB/B.TXT", std::string(100, 'b'));
    const auto volume = FatVolume::Open(image.path());
    EXPECT_EQ(volume->type(), c.type);
    EXPECT_EQ(volume->cluster_bytes(), 512u * static_cast<unsigned>(c.cluster));
    EXPECT_EQ(volume->serial(), 0x1234ABCDu);
    EXPECT_EQ(volume->label(), "TESTDISK");
    EXPECT_EQ(std::uint64_t{volume->free_clusters()} * volume->cluster_bytes(),
              FreeBytesOfMdir(image.Mtools("mdir", "-a ::")));
    std::vector<FatEntry> root;
    ASSERT_TRUE(volume->ReadDirectory(volume->Root(), root));
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].short_name.view(), "A.TXT");
    EXPECT_EQ(root[0].size, 5000u);
    std::string bytes;
    ASSERT_TRUE(volume->ReadFile(root[0], bytes));
    EXPECT_EQ(bytes, std::string(5000, 'a'));
    ASSERT_TRUE(root[1].IsDirectory());
    std::vector<FatEntry> sub;
    ASSERT_TRUE(volume->ReadDirectory(root[1], sub));
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[0].short_name.view(), ".");
    EXPECT_EQ(sub[1].short_name.view(), "..");
    EXPECT_EQ(sub[2].short_name.view(), "B.TXT");
  }
}

TEST_F(FatVolumeToolsTest, LongNamesCaseFlagsAndDeletedEntries) {
  FatImage image(12, 1440);
  image.Put("::/Long File Name.txt", "long");
  image.Put("::/gone.txt", "gone");
  image.Put("::/lower.txt", "lower");  // stored upper case with a lower-case flag
  image.Put("::/Ünïcode naïve ★.txt", "u");
  // Deleted after later files were written, so its freed slots lie between live entries and must
  // be passed over.
  image.Mtools("mdel", "::/gone.txt");
  const auto volume = FatVolume::Open(image.path());
  std::vector<FatEntry> root;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), root));
  std::vector<std::string> names;
  for (const FatEntry& entry : root)
    names.push_back(std::string(entry.short_name.view()) + "|" + entry.long_name);
  // mtools' own listing, "NAME EXT size date time long-name", for the same order.
  const std::string listing = image.Mtools("mdir", "-a ::");
  EXPECT_NE(listing.find("Long File Name.txt"), std::string::npos);
  EXPECT_EQ(listing.find("gone"), std::string::npos);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "LONGFI~1.TXT|Long File Name.txt");
  EXPECT_EQ(names[1], "LOWER.TXT|");
  EXPECT_EQ(names[2].substr(names[2].find('|')), "|Ünïcode naïve ★.txt");
}

TEST_F(FatVolumeToolsTest, DeepFolders) {
  FatImage image(16, 8192, 1);
  std::string path = "::";
  // Nine levels add 8 characters and 31 add 9, 351 in all; the check below walks entry by entry
  // and so needs no path.
  for (int depth = 1; depth <= 40; ++depth) {
    path += "/Level " + std::to_string(depth);
    image.MakeFolder(path);
  }
  image.Put(path + "/bottom.txt", "bottom");
  const auto volume = FatVolume::Open(image.path());
  FatEntry folder = volume->Root();
  std::vector<FatEntry> entries;
  for (int depth = 1; depth <= 40; ++depth) {
    ASSERT_TRUE(volume->ReadDirectory(folder, entries));
    const FatEntry* next = nullptr;
    for (const FatEntry& entry : entries) {
      if (entry.long_name == "Level " + std::to_string(depth)) next = &entry;
    }
    ASSERT_NE(next, nullptr) << depth;
    // Copied out, because next points into entries, which the following ReadDirectory refills.
    folder = *next;
  }
  ASSERT_TRUE(volume->ReadDirectory(folder, entries));
  // entries is used again without being cleared, so the count of 3 (".", ".." and the file) also
  // holds ReadDirectory to replacing what was there.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].short_name.view(), "BOTTOM.TXT");
}

// A disk of 4 MiB with an MBR: slot 1 empty, slot 2 a FAT16 partition from sector 2048.
std::string PartitionedDisk(const TempTree& tree, unsigned char type = 0x06) {
  FatImage volume(16, 3072, 1, "PART2");
  volume.Put("::/INSIDE.TXT", "inside");
  std::ifstream in(volume.path(), std::ios::binary);
  const std::string fat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string disk(2048 * kSector, '\0');
  // The table starts at byte 446 with 16 bytes a slot, so slot 2 is at 462. Its first sector is at
  // 8 and its sector count at 12, both little-endian: 2048 is stored as 00 08 00 00.
  unsigned char* entry = reinterpret_cast<unsigned char*>(disk.data()) + 446 + 16;
  entry[4] = type;
  const std::uint32_t start = 2048;
  const auto sectors = static_cast<std::uint32_t>(fat.size() / kSector);
  for (int i = 0; i < 4; ++i) {
    entry[8 + i] = static_cast<unsigned char>(start >> (8 * i));
    entry[12 + i] = static_cast<unsigned char>(sectors >> (8 * i));
  }
  disk[510] = 0x55;
  disk[511] = static_cast<char>(0xAA);
  // disk is exactly 2048 sectors long, so what is appended begins at the sector the slot names.
  tree.Put("disk.img", disk + fat);
  return tree.Path("disk.img");
}

TEST_F(FatVolumeToolsTest, PartitionedDisk) {
  TempTree tree("fatvol");
  const std::string disk = PartitionedDisk(tree);
  for (int partition : {0, 2}) {
    const auto volume = FatVolume::Open(disk, partition);
    EXPECT_EQ(volume->label(), "PART2");
    std::vector<FatEntry> root;
    ASSERT_TRUE(volume->ReadDirectory(volume->Root(), root));
    ASSERT_EQ(root.size(), 1u);
    std::string bytes;
    ASSERT_TRUE(volume->ReadFile(root[0], bytes));
    EXPECT_EQ(bytes, "inside");
  }
  EXPECT_EQ(ReasonOf(disk, 1), "partition 1 is empty");
  EXPECT_EQ(ReasonOf(disk, 3), "partition 3 is empty");
  // Written to the same disk.img, so the checks on the first disk have to come before this.
  const std::string linux_disk = PartitionedDisk(tree, 0x83);
  EXPECT_EQ(ReasonOf(linux_disk), "no FAT boot sector");
  EXPECT_EQ(FatVolume::Open(linux_disk, 2)->label(), "PART2");  // chosen whatever its type
}

}  // namespace
}  // namespace host
