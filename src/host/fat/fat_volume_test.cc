// The FAT volume reader against crafted images and images that mkfs.fat and mtools make.
#include "host/fat/fat_volume.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <regex>

#include "host/posix/unique_fd.h"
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
  } catch (const VolumeError& error) {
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
  EXPECT_EQ(volume->type(), FileSystem::kFat12);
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

// Seven clusters: the last one's entry ends in the first half of the FAT's 14th byte.
TEST(FatVolumeCraftedTest, TheLastClusterOfAnOddCountIsRead) {
  TempTree tree("fatvol");
  CraftedFat12 image;
  image.bytes[19] = 10;  // total sectors: data 3-9
  image.Entry(kRoot, "LAST    TXT", kFatArchive, 8, 100);
  image.SetFat(8, 0xFFF);
  image.bytes[kData + 6 * kSector] = 'Z';
  const auto volume = FatVolume::Open(image.Write(tree));
  ASSERT_EQ(volume->total_clusters(), 7u);
  std::vector<FatEntry> entries;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries));
  std::string bytes;
  ASSERT_TRUE(volume->ReadFile(entries.at(0), bytes));
  EXPECT_EQ(bytes[0], 'Z');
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

// A FAT32 volume written into a sparse file: the boot sector, FSInfo (its free count
// `fsinfo_free`), two FATs and the root (cluster 2) holding HOPS.BIN, whose chain is `chain`.
struct SparseFat32 {
  std::uint32_t clusters = 0;
  std::uint32_t per_cluster = 1;  // sectors of 512 bytes
  std::uint32_t fsinfo_free = 0xFFFFFFFF;
  std::vector<std::uint32_t> chain;

  std::uint64_t FatBytes() const { return (std::uint64_t{clusters} + 2) * 4; }
  std::string Write(const TempTree& tree) const {
    constexpr std::uint32_t kReserved = 32;
    const auto fat_sectors = static_cast<std::uint32_t>((FatBytes() + 511) / 512);
    const std::uint64_t data = (kReserved + 2 * std::uint64_t{fat_sectors}) * 512;
    const std::uint64_t total = data / 512 + std::uint64_t{clusters} * per_cluster;
    const std::string path = tree.Path("sparse.img");
    const host::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    EXPECT_TRUE(fd) << path;
    EXPECT_EQ(ftruncate(fd.get(), static_cast<off_t>(total * 512)), 0);
    const auto put = [&](std::uint64_t at, std::uint64_t value, int bytes) {
      unsigned char le[4];
      for (int i = 0; i < 4; ++i) le[i] = static_cast<unsigned char>(value >> (8 * i));
      EXPECT_EQ(pwrite(fd.get(), le, static_cast<std::size_t>(bytes), static_cast<off_t>(at)),
                bytes);
    };
    put(0, 0x9058EB, 3);  // the jump
    put(11, 512, 2);
    put(13, per_cluster, 1);
    put(14, kReserved, 2);
    put(16, 2, 1);  // FATs
    put(21, 0xF8, 1);
    put(32, total, 4);
    put(36, fat_sectors, 4);
    put(44, 2, 4);  // the root's cluster
    put(48, 1, 2);  // FSInfo's sector
    put(510, 0xAA55, 2);
    put(512, 0x41615252, 4);
    put(512 + 484, 0x61417272, 4);
    put(512 + 488, fsinfo_free, 4);
    put(512 + 508, 0xAA550000, 4);
    const std::uint64_t fat = kReserved * 512;
    put(fat + 2 * 4, 0x0FFFFFFF, 4);  // the root: one cluster
    for (std::size_t i = 0; i < chain.size(); ++i)
      put(fat + 4 * std::uint64_t{chain[i]}, i + 1 < chain.size() ? chain[i + 1] : 0x0FFFFFFF, 4);
    const char name[] = "HOPS    BIN";
    EXPECT_EQ(pwrite(fd.get(), name, 11, static_cast<off_t>(data)), 11);
    put(data + 11, kFatArchive, 1);
    put(data + 20, chain.at(0) >> 16, 2);
    put(data + 26, chain.at(0) & 0xFFFF, 2);
    put(data + 28, chain.size() * 512 * per_cluster, 4);
    return path;
  }
};

// The windows of FAT entries that share one place in the cache, `count` of them.
std::vector<std::uint32_t> WindowsSharingAPlace(int count) {
  std::vector<std::uint32_t> windows;
  for (int i = 0; i < count; ++i)
    windows.push_back(static_cast<std::uint32_t>(i) * FatTable::kWindows);
  return windows;
}

// A 2 TiB volume (32 KiB clusters, a 256 MiB FAT): its FAT is read as chains need it, never more
// than the windows hold, and DIR's free space comes from FSInfo without a pass over the FAT.
TEST(FatVolumeCraftedTest, ATwoTebibyteVolumeIsReadWithABoundedCache) {
  TempTree tree("fatvol");
  SparseFat32 image;
  image.clusters = 67092479;
  image.per_cluster = 64;
  image.fsinfo_free = 12345;
  constexpr std::uint32_t kPerWindow = FatTable::kWindowBytes / 4;
  for (std::uint32_t window : WindowsSharingAPlace(60))
    image.chain.push_back(3 + window * kPerWindow);
  const auto volume = FatVolume::Open(image.Write(tree));
  EXPECT_EQ(volume->type(), FileSystem::kFat32);
  EXPECT_EQ(volume->cluster_bytes(), 32768u);
  EXPECT_EQ(volume->total_clusters(), image.clusters);
  EXPECT_EQ(volume->free_clusters(), 12345u);
  std::vector<FatEntry> root;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), root));
  ASSERT_EQ(root.size(), 1u);
  for (int round = 0; round < 2; ++round) {  // each window in the place of the one before
    std::uint32_t length = 0;
    ASSERT_TRUE(volume->ChainLength(root[0].cluster, length));
    EXPECT_EQ(length, 60u);
  }
  EXPECT_LE(volume->fat_cache_bytes(), FatTable::kWindows * FatTable::kWindowBytes + 64);
  EXPECT_LE(volume->fat_bytes_read(), 200 * FatTable::kWindowBytes);
}

// A chain that leaps between windows sharing one place misses at every step: once the misses
// have read twice the FAT (of 8 MiB here; up to 16 MiB), the whole FAT is read, and the walks
// go on in memory.
TEST(FatVolumeCraftedTest, WalksThatKeepMissingTheWindowsReadTheFatOnce) {
  TempTree tree("fatvol");
  SparseFat32 image;
  image.clusters = 2 * FatTable::kWindows * FatTable::kWindowBytes / 4 + 4096;  // an 8 MiB FAT
  constexpr std::uint32_t kPerWindow = FatTable::kWindowBytes / 4;
  for (std::uint32_t entry = 0; entry < kPerWindow; ++entry) {
    for (std::uint32_t window : WindowsSharingAPlace(3))
      if (window * kPerWindow + entry >= 3) image.chain.push_back(window * kPerWindow + entry);
  }
  const auto volume = FatVolume::Open(image.Write(tree));
  std::vector<FatEntry> root;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), root));
  ASSERT_EQ(root.size(), 1u);
  for (int walk = 0; walk < 5; ++walk) {
    std::uint32_t length = 0;
    ASSERT_TRUE(volume->ChainLength(root[0].cluster, length));
    EXPECT_EQ(length, image.chain.size());
  }
  // Twice the FAT and the windows' worth into the windows, one window more, then the FAT.
  EXPECT_LE(volume->fat_bytes_read(),
            3 * image.FatBytes() + (FatTable::kWindows + 1) * FatTable::kWindowBytes);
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
    FileSystem type;
  };
  for (const Case& c :
       {Case{12, 1440, 1, FileSystem::kFat12}, Case{16, 16384, 4, FileSystem::kFat16},
        Case{32, 65536, 1, FileSystem::kFat32}}) {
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

// DIR's free space is FSInfo's count where it is plausible: on a volume mkfs.fat made and
// mtools filled it equals the FAT's; a wrong but plausible one is taken as it is (so DOS shows
// it); one that cannot be right, or no FSInfo, falls back on the FAT's count.
TEST_F(FatVolumeToolsTest, FreeSpaceFromFsinfoWhereItIsPlausible) {
  FatImage image(32, 34000, 1);
  image.MakeFolder("::/SUB");
  image.Put("::/SUB/F.TXT", std::string(3000, 'f'));
  // Writes `bytes` at `at` and gives back those they replaced.
  const auto patch = [&](std::size_t at, const std::string& bytes) {
    const UniqueFd fd(::open(image.path().c_str(), O_RDWR | O_CLOEXEC));
    std::string old(bytes.size(), '\0');
    EXPECT_EQ(pread(fd.get(), old.data(), old.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(old.size()));
    EXPECT_EQ(pwrite(fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(bytes.size()));
    return old;
  };
  const auto le32 = [](std::uint32_t value) {
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  const std::size_t fsinfo = 512;  // mkfs.fat's sector 1
  ASSERT_EQ(patch(fsinfo, "RRaA"), "RRaA");
  const auto made = FatVolume::Open(image.path());
  const std::uint32_t counted = made->CountClusters().free;
  EXPECT_EQ(made->free_clusters(), counted);
  const std::uint32_t clusters = made->total_clusters();
  struct Case {
    const char* name;
    std::size_t at;
    std::string bytes;
    std::uint32_t expected;  // 0: the FAT's count
  };
  for (const Case& c :
       {Case{"plausible", fsinfo + 488, le32(1000), 1000},
        Case{"all of them", fsinfo + 488, le32(clusters), clusters},
        Case{"unknown", fsinfo + 488, le32(0xFFFFFFFF), 0},
        Case{"more than there are", fsinfo + 488, le32(clusters + 1), 0},
        Case{"unsigned", fsinfo, "RRaX", 0}, Case{"no sector", 48, std::string(2, '\0'), 0},
        Case{"outside the reserved sectors", 48, "\xFF\xFF", 0}}) {
    SCOPED_TRACE(c.name);
    const std::string old = patch(c.at, c.bytes);
    const auto volume = FatVolume::Open(image.path());
    EXPECT_EQ(volume->CountClusters().free, counted);
    EXPECT_EQ(volume->free_clusters(), c.expected == 0 ? counted : c.expected);
    patch(c.at, old);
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
