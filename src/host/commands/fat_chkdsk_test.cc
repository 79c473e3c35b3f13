// CHKDSK on FAT volume drives: the figures of the volume itself, compared with mtools.
#include <gtest/gtest.h>

#include <regex>

#include "host/commands/dos_chkdsk.h"
#include "host/commands/dos_commands.h"
#include "host/fat/fat_volume.h"
#include "host/files/drive_table.h"
#include "host/volume/chain_walk.h"
#include "support/captured_output.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::CraftedFat12;
using test_support::FatImage;

std::uint64_t Number(const std::string& text, const std::string& pattern) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(text, match, std::regex(pattern))) << pattern << "\n" << text;
  if (match.size() < 2) return 0;
  std::string digits = match[1];
  std::erase(digits, ' ');
  return std::stoull(digits);
}

TEST(FatChkdskTest, TheReportOfACraftedVolume) {
  test_support::TempTree tree("fatchk");
  CraftedFat12 image;
  image.Entry(CraftedFat12::kRoot, "MY DISK    ", kFatVolumeLabel, 0, 0);
  image.bytes[CraftedFat12::kRoot + 22] = 0x60;  // 4:03 p.m.
  image.bytes[CraftedFat12::kRoot + 23] = static_cast<char>(0x80);
  image.bytes[CraftedFat12::kRoot + 24] = static_cast<char>(0x83);  // 1991-04-03
  image.bytes[CraftedFat12::kRoot + 25] = 0x16;
  image.Entry(CraftedFat12::kRoot + 32, "IO      SYS", kFatSystem | kFatHidden, 2, 100);
  image.SetFat(2, 0xFFF);
  image.Entry(CraftedFat12::kRoot + 64, "DATA    BIN", kFatArchive, 3, 1000);
  image.SetFat(3, 4);
  image.SetFat(4, 0xFFF);
  image.Entry(CraftedFat12::kRoot + 96, "SUB        ", kFatDirectory, 5, 0);
  image.SetFat(5, 0xFFF);
  image.Entry(CraftedFat12::kData + 3 * 512, "INNER   TXT", kFatArchive, 0, 0);  // empty
  image.SetFat(6, 0xFF7);                                                        // a bad cluster
  const auto volume = FatVolume::Open(image.Write(tree));
  EXPECT_EQ(ChkdskReport(FatDiskFigures(*volume)),
            "\r\n"
            "Volume MY DISK     created 04-03-1991 4:03p\r\n"
            "Volume Serial Number is CAFE-F00D\r\n"
            "\r\n"
            "        4,096 bytes total disk space\r\n"
            "          512 bytes in bad sectors\r\n"
            "          512 bytes in 1 hidden file\r\n"
            "          512 bytes in 1 directory\r\n"
            "        1,024 bytes in 2 user files\r\n"
            "        1,536 bytes available on disk\r\n"
            "\r\n"
            "          512 bytes in each allocation unit\r\n"
            "            8 total allocation units on disk\r\n"
            "            3 available allocation units on disk\r\n");
}

// Damaged volumes: bytes of a small volume changed at random, then opened, listed and checked.
// Each either is refused at the start or gives its figures: no crash, no read outside, no hang.
TEST(FatDamageTest, RandomDamageNeverCrashesOrHangs) {
  test_support::TempTree tree("fatdamage");
  CraftedFat12 good;
  good.Entry(CraftedFat12::kRoot, "SUB        ", kFatDirectory, 2, 0);
  good.SetFat(2, 3);
  good.SetFat(3, 0xFFF);
  good.Entry(CraftedFat12::kData, ".          ", kFatDirectory, 2, 0);
  good.Entry(CraftedFat12::kData + 32, "..         ", kFatDirectory, 0, 0);
  good.Entry(CraftedFat12::kData + 64, "FILE    TXT", kFatArchive, 4, 700);
  good.SetFat(4, 5);
  good.SetFat(5, 0xFFF);
  good.Entry(CraftedFat12::kRoot + 32, "ROOT    TXT", kFatHidden, 6, 100);
  good.SetFat(6, 0xFFF);
  std::uint32_t random = 12345;
  const auto next = [&] { return random = random * 1103515245u + 12345u; };
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    CraftedFat12 image = good;
    for (int change = 0; change < 1 + round % 8; ++change) {
      // Mostly the FAT and the directories, sometimes the boot sector.
      const std::size_t at = next() % 4 == 0 ? next() % 64 : 512 + next() % (4 * 512);
      image.bytes[at] = static_cast<char>(next() >> 8);
    }
    std::shared_ptr<FatVolume> volume;
    try {
      volume = FatVolume::Open(image.Write(tree));
    } catch (const VolumeError&) {
      continue;
    }
    ++opened;
    const DiskFigures figures = FatDiskFigures(*volume);
    EXPECT_LE(figures.available_units, figures.total_units);
    DriveTable drives;
    drives.Map('C', tree.root());
    drives.MapVolume('F', "damaged.img", volume);
    test_support::CapturedOutput output;
    CommandContext context{drives, Personality::kWindows95, output};
    Dir(context, "F:\\ /S /A");
    Chkdsk(context, "F:");
  }
  EXPECT_GT(opened, 100);
}

// A FAT16 volume of 16,000 clusters of 512 bytes made by mkfs.fat, its root entries and FAT
// then written by hand.
class PatchedFat16 {
 public:
  PatchedFat16() : made_(16, 8192, 1), bytes_(test_support::Shell("cat '" + made_.path() + "'")) {
    fat_ = Le16(14) * 512;
    root_ = fat_ + std::size_t{static_cast<unsigned char>(bytes_[16])} * Le16(22) * 512;
  }
  void SetFat(std::uint32_t cluster, std::uint32_t value) { Put16(fat_ + 2 * cluster, value); }
  /// Root entry `index`: LOOPnnnn.TXT of `size` bytes from cluster `first`.
  void File(int index, std::uint32_t first, std::uint32_t size) {
    const std::size_t at = root_ + 32 * static_cast<std::size_t>(index);
    char name[16];
    std::snprintf(name, sizeof name, "LOOP%04d TXT", index);
    bytes_.replace(at, 11, name, 11);
    bytes_[at + 11] = static_cast<char>(kFatArchive);
    Put16(at + 26, first);
    Put16(at + 28, size);
  }
  std::shared_ptr<FatVolume> Open() {
    tree_.Put("patched.img", bytes_);
    return FatVolume::Open(tree_.Path("patched.img"));
  }

 private:
  std::size_t Le16(std::size_t at) const {
    return std::size_t{static_cast<unsigned char>(bytes_[at])} |
           std::size_t{static_cast<unsigned char>(bytes_[at + 1])} << 8;
  }
  void Put16(std::size_t at, std::uint32_t value) {
    bytes_[at] = static_cast<char>(value & 0xFF);
    bytes_[at + 1] = static_cast<char>(value >> 8 & 0xFF);
  }

  FatImage made_;
  std::string bytes_;
  test_support::TempTree tree_{"fatpatched"};
  std::size_t fat_ = 0;
  std::size_t root_ = 0;
};

// Looping chains cost steps in proportion to their own length, not to the size of the volume:
// 100 files on loops of two clusters and one on a loop of 1,000 (walking each chain up to the
// count of clusters would take 1.6 million steps).
TEST(FatChkdskTest, LoopsAreFoundInStepsProportionalToTheirChains) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  PatchedFat16 image;
  const auto loop = [&](int index, std::uint32_t first, std::uint32_t length) {
    image.File(index, first, 1536);  // three clusters' worth
    for (std::uint32_t c = first; c + 1 < first + length; ++c) image.SetFat(c, c + 1);
    image.SetFat(first + length - 1, first);
  };
  std::uint64_t chained = 0;
  for (int i = 0; i < 100; ++i, chained += 2) loop(i, 2 + 2 * static_cast<std::uint32_t>(i), 2);
  loop(100, 1000, 1000);
  chained += 1000;
  const auto volume = image.Open();
  ASSERT_GT(volume->total_clusters(), 16000u);
  const DiskFigures figures = FatDiskFigures(*volume);
  ASSERT_TRUE(figures.contents.has_value());
  EXPECT_EQ(figures.contents->user_files, 101u);
  EXPECT_EQ(figures.contents->user_bytes, 101u * 1536);  // each counted by its size
  std::vector<FatEntry> entries;
  ASSERT_TRUE(volume->ReadDirectory(volume->Root(), entries));
  std::string read;
  for (const FatEntry& entry : entries) EXPECT_FALSE(volume->ReadFile(entry, read));
  EXPECT_LE(volume->chain_steps(), 2 * 4 * chained);  // CHKDSK's walks, then the reads'
}

// Entries that share one chain (cross-linked files, or entries crafted to point into one long
// chain) follow each cluster once: 300 entries into a chain of 7,000 clusters, each starting 20
// clusters further on, and 100 into one broken half way, cost the chains and a stretch per
// entry, not the 1.2 million steps of walking each to its end.
TEST(FatChkdskTest, EntriesSharingAChainFollowItOnce) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  PatchedFat16 image;
  constexpr std::uint32_t kLength = 7000;
  const auto chain = [&](std::uint32_t first) {
    for (std::uint32_t c = first; c + 1 < first + kLength; ++c) image.SetFat(c, c + 1);
    image.SetFat(first + kLength - 1, 0xFFFF);
  };
  chain(100);
  chain(8000);
  image.SetFat(100 + kLength / 2, 0);  // a free cluster half way
  for (int i = 0; i < 300; ++i) image.File(i, 8000 + 20 * static_cast<std::uint32_t>(i), 512);
  for (int i = 300; i < 400; ++i)
    image.File(i, 100 + 30 * static_cast<std::uint32_t>(i - 300), 512);
  const auto volume = image.Open();
  const DiskFigures figures = FatDiskFigures(*volume);
  ASSERT_TRUE(figures.contents.has_value());
  EXPECT_EQ(figures.contents->user_files, 400u);
  std::uint64_t bytes = 100 * 512;  // the broken ones by their size
  for (std::uint64_t i = 0; i < 300; ++i) bytes += (kLength - 20 * i) * 512;
  EXPECT_EQ(figures.contents->user_bytes, bytes);
  EXPECT_LE(volume->chain_steps(), 2 * kLength + 400 * FollowedChains::kMarkStride);
  for (std::uint32_t i : {0u, 1u, 150u, 299u}) {
    std::uint32_t length = 0;
    ASSERT_TRUE(volume->ChainLength(8000 + 20 * i, length));
    EXPECT_EQ(length, kLength - 20 * i);
  }
  std::uint32_t length = 0;
  EXPECT_FALSE(volume->ChainLength(110, length));
}

TEST(FatChkdskTest, FiguresAgreeWithMtools) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  struct Case {
    int bits;
    int kilobytes;
    int cluster;
  };
  for (const Case& c : {Case{12, 1440, 2}, Case{16, 32768, 8}, Case{32, 66000, 1}}) {
    SCOPED_TRACE(c.bits);
    FatImage image(c.bits, c.kilobytes, c.cluster, "CARD");
    image.MakeFolder("::/DCIM");
    image.MakeFolder("::/DCIM/100CANON");
    for (int i = 0; i < 20; ++i)
      image.Put("::/DCIM/100CANON/IMG_" + std::to_string(1000 + i) + ".JPG",
                std::string(static_cast<std::size_t>(1000 + 3000 * i), 'j'));
    image.Put("::/hidden.sys", std::string(700, 'h'));
    image.Mtools("mattrib", "+h ::/hidden.sys");
    const auto volume = FatVolume::Open(image.path());
    const DiskFigures figures = FatDiskFigures(*volume);
    const std::string info = image.Mtools("minfo", "::");
    const std::uint64_t unit = Number(info, "sector size: ([0-9]+) bytes") *
                               Number(info, "cluster size: ([0-9]+) sectors");
    EXPECT_EQ(figures.unit_bytes, unit);
    EXPECT_EQ(figures.available_bytes, Number(image.Mtools("mdir", "::"), "([0-9 ]+) bytes free"));
    ASSERT_TRUE(figures.contents.has_value());
    const VolumeContents& contents = *figures.contents;
    EXPECT_EQ(contents.hidden_files, 1u);
    EXPECT_EQ(contents.hidden_bytes, (700 + unit - 1) / unit * unit);
    EXPECT_EQ(contents.directories, 2u);
    EXPECT_EQ(contents.user_files, 20u);
    std::uint64_t user_bytes = 0;
    for (std::uint64_t i = 0; i < 20; ++i) user_bytes += (1000 + 3000 * i + unit - 1) / unit * unit;
    EXPECT_EQ(contents.user_bytes, user_bytes);
    EXPECT_EQ(contents.bad_bytes + contents.hidden_bytes + contents.directory_bytes +
                  contents.user_bytes + figures.available_bytes,
              figures.total_bytes);
  }
}

}  // namespace
}  // namespace host
