#include "host/fat/fat_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::FatImage;
using test_support::TempTree;

using test_support::CraftedFat12;
constexpr std::size_t kSector = CraftedFat12::kSector;
constexpr std::size_t kRoot = CraftedFat12::kRoot;
constexpr std::size_t kData = CraftedFat12::kData;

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
  CraftedFat12 image;
  image.Entry(kRoot, "CRAFTED    ", kFatVolumeLabel, 0, 0);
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
  CraftedFat12 image;
  tree.Put("cut.img", image.bytes.substr(0, 6 * kSector));
  EXPECT_EQ(ReasonOf(tree.Path("cut.img")), "truncated: the volume is larger than the file");
  CraftedFat12 bad_sector_size;
  bad_sector_size.bytes[11] = 0x10;
  tree.Put("sector.img", bad_sector_size.bytes);
  EXPECT_EQ(ReasonOf(tree.Path("sector.img")), "no FAT boot sector");
  EXPECT_EQ(ReasonOf(tree.root()), "not a regular file or block device");
  EXPECT_NE(ReasonOf(tree.Path("missing.img")), "");
}

TEST(FatVolumeCraftedTest, BrokenChainsFailTheirEntryOnly) {
  TempTree tree("fatvol");
  CraftedFat12 image;
  image.Entry(kRoot, "LOOP    TXT", kFatArchive, 2, 1500);
  image.SetFat(2, 3);
  image.SetFat(3, 2);  // back to the start
  image.Entry(kRoot + 32, "OUTSIDE TXT", kFatArchive, 4, 1000);
  image.SetFat(4, 200);  // beyond the 8 clusters
  image.Entry(kRoot + 64, "ENDLESS    ", kFatDirectory, 5, 0);
  image.SetFat(5, 5);                                            // a directory that never ends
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

TEST(FatVolumeCraftedTest, ControlCharactersOfDamagedNamesShowAsUnderscores) {
  TempTree tree("fatvol");
  CraftedFat12 image;
  image.Entry(kRoot, "LA\r\nBEL    ", kFatVolumeLabel, 0, 0);
  image.Entry(kRoot + 32, "A\rB\x7F    C\n ", kFatArchive, 0, 0);
  image.Entry(kRoot + 64,
              "\x05"
              "BC     TXT",
              kFatArchive, 0, 0);  // a first byte E5
  const auto volume = FatVolume::Open(image.Write(tree));
  EXPECT_EQ(volume->label(), "LA__BEL");
  std::vector<FatEntry> entries;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].short_name.view(), "A_B_.C_");
  EXPECT_EQ(entries[1].short_name.view(),
            "\xE5"
            "BC.TXT");
}

TEST(FatVolumeCraftedTest, LongNamesNeedTheirOrderAndChecksum) {
  TempTree tree("fatvol");
  CraftedFat12 image;
  const char short_name[] = "HELLOW~1TXT";
  const unsigned char sum = ShortNameChecksum(reinterpret_cast<const unsigned char*>(short_name));
  // "Hello world.txt" in two long-name entries, the last part first.
  auto long_entry = [&](std::size_t at, unsigned char order, std::u16string part,
                        unsigned char checksum) {
    static constexpr std::size_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    image.bytes[at] = static_cast<char>(order);
    image.bytes[at + 11] = 0x0F;
    image.bytes[at + 13] = static_cast<char>(checksum);
    part.resize(13, u'\xFFFF');
    if (part.find(u'\xFFFF') != std::u16string::npos) part[part.find(u'\xFFFF')] = 0;
    for (std::size_t i = 0; i < 13; ++i) {
      image.bytes[at + kOffsets[i]] = static_cast<char>(part[i] & 0xFF);
      image.bytes[at + kOffsets[i] + 1] = static_cast<char>(part[i] >> 8);
    }
  };
  long_entry(kRoot, 0x42, u"xt", sum);
  long_entry(kRoot + 32, 0x01, u"Hello world.t", sum);
  image.Entry(kRoot + 64, short_name, kFatArchive, 0, 0);
  long_entry(kRoot + 96, 0x42, u"xt", sum);
  long_entry(kRoot + 128, 0x01, u"Hello world.t", sum);
  image.Entry(kRoot + 160, "OTHER   TXT", kFatArchive, 0, 0);  // not the entry they belong to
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

// A directory chain longer than 65,536 entries is damaged: it is not read.
TEST_F(FatVolumeToolsTest, ADirectoryBeyondItsLargestSizeIsRefused) {
  FatImage image(16, 8192, 1);
  image.MakeFolder("::/BIG");
  const auto before = FatVolume::Open(image.path());
  std::vector<FatEntry> root;
  ASSERT_TRUE(before->ReadDirectory(before->Root(), root));
  const std::uint32_t first = root[0].cluster;
  // Chain the folder's cluster through 4097 free clusters of 512 bytes (2 MiB and more).
  std::string bytes = test_support::Shell("cat '" + image.path() + "'");
  const std::size_t fat = 512;  // one reserved sector, then the first FAT
  std::uint32_t cluster = first;
  for (std::uint32_t next = 100; next < 100 + 4097; ++next) {
    bytes[fat + cluster * 2] = static_cast<char>(next & 0xFF);
    bytes[fat + cluster * 2 + 1] = static_cast<char>(next >> 8);
    cluster = next;
  }
  bytes[fat + cluster * 2] = static_cast<char>(0xFF);
  bytes[fat + cluster * 2 + 1] = static_cast<char>(0xFF);
  TempTree tree("fatvol");
  tree.Put("big.img", bytes);
  const auto volume = FatVolume::Open(tree.Path("big.img"));
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), root));
  std::uint32_t length = 0;
  ASSERT_TRUE(volume->ChainLength(first, length));
  EXPECT_EQ(length, 4098u);
  std::vector<FatEntry> inside;
  EXPECT_FALSE(volume->ReadDirectory(root[0], inside));
}

TEST_F(FatVolumeToolsTest, DeepFolders) {
  FatImage image(16, 8192, 1);
  std::string path = "::";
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
    folder = *next;
  }
  ASSERT_TRUE(volume->ReadDirectory(folder, entries));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].short_name.view(), "BOTTOM.TXT");
}

TEST_F(FatVolumeToolsTest, PartitionedDisk) {
  TempTree tree("fatvol");
  const std::string disk = test_support::PartitionedDisk(tree);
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
  const std::string linux_disk = test_support::PartitionedDisk(tree, 0x83);
  EXPECT_EQ(ReasonOf(linux_disk), "no FAT boot sector");
  EXPECT_EQ(FatVolume::Open(linux_disk, 2)->label(), "PART2");  // chosen whatever its type
}

}  // namespace
}  // namespace host
