// DIR and CHKDSK on exFAT drives: exact listings and reports of a crafted volume (its zones,
// its damaged sets, a folder too large to hold), and CHKDSK's figures of cards filled through
// exfat-fuse against those exfatprogs' tools show.
#include "host/commands/exfat_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "host/commands/dos_chkdsk.h"
#include "host/dos_error.h"
#include "host/files/real_files.h"
#include "support/captured_output.h"
#include "support/exfat_image.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::CapturedOutput;
using test_support::CraftedExfat;
using test_support::ScopedEnvironment;

constexpr Personality k622 = Personality::kMsDos622;
constexpr Personality k95 = Personality::kWindows95;

class ExfatDirTest : public testing::Test {
 protected:
  void SetUp() override {
    env_.Set("DIRCMD", nullptr);
    env_.Set("TZ", "UTC");
    drives_.Map('C', home_.root());
  }
  void Mount(CraftedExfat& image) {
    drives_.MapVolume(
        'F', image_tree_.Path("x"),
        std::shared_ptr<const ExfatVolume>(ExfatVolume::Open(image.Write(image_tree_))));
  }
  CapturedOutput Run(void (*command)(CommandContext&, std::string_view),
                     const std::string& arguments, Personality personality = k95) {
    CapturedOutput output;
    CommandContext context{drives_, personality, output};
    context.folders_left_out = &left_out_;
    command(context, arguments);
    return output;
  }

  ScopedEnvironment env_;
  test_support::TempTree home_{"home"};
  test_support::TempTree image_tree_{"exfat"};
  DriveTable drives_;
  std::uint64_t left_out_ = 0;
};

// 2001-02-03 16:01 stored with a zone of UTC+02:00 (8 quarters) is 14:01 UTC.
constexpr std::uint8_t kPlusTwoHours = 0x80 | 8;
// 2001-02-03 16:01 stored with a zone of UTC-05:00 (-20 quarters).
constexpr std::uint8_t kMinusFiveHours = 0x80 | (128 - 20);

CraftedExfat SmallCard() {
  CraftedExfat image;
  image.File(CraftedExfat::kRoot, "Holiday photo.jpg", 10000);
  image.File(CraftedExfat::kRoot, "secret.txt", 5, true, 0x22);  // hidden, archive
  const std::uint32_t dcim = image.Folder(CraftedExfat::kRoot, "DCIM");
  image.Set(dcim, "IMG_0001.JPG", 0x20, 0, 0, true, CraftedExfat::kStamp, 150, kPlusTwoHours);
  image.Set(dcim, "late.mov", 0x20, 0, 0, true, CraftedExfat::kStamp, 0, kMinusFiveHours);
  image.Set(dcim, "unzoned.txt", 0x20, 0, 0, true, CraftedExfat::kStamp, 0, 0);
  return image;
}

TEST_F(ExfatDirTest, ListsAsALinuxFolderIsListed) {
  CraftedExfat image = SmallCard();
  Mount(image);
  const CapturedOutput listing = Run(Dir, "F:\\ /S");
  EXPECT_EQ(listing.messages, "");
  EXPECT_EQ(listing.out,
            "\r\n"
            " Volume in drive F is CRAFTED\r\n"
            " Volume Serial Number is 1234-ABCD\r\n"
            "\r\n"
            " Directory of F:\\\r\n"
            "\r\n"
            "HOLIDA~1 JPG        10,000  02-03-01  4:01p Holiday photo.jpg\r\n"
            "DCIM           <DIR>        02-03-01  4:01p DCIM\r\n"
            "         1 file(s)         10,000 bytes\r\n"
            "\r\n"
            " Directory of F:\\DCIM\r\n"
            "\r\n"
            ".              <DIR>        02-03-01  4:01p .\r\n"
            "..             <DIR>        02-03-01  4:01p ..\r\n"
            "IMG_0001 JPG             0  02-03-01  2:01p IMG_0001.JPG\r\n"
            "LATE     MOV             0  02-03-01  9:01p late.mov\r\n"
            "UNZONED  TXT             0  02-03-01  4:01p unzoned.txt\r\n"
            "         3 file(s)              0 bytes\r\n"
            "\r\n"
            "Total files listed:\r\n"
            "         4 file(s)         10,000 bytes\r\n"
            "         3 dir(s)         229,376 bytes free\r\n");
  const CapturedOutput dos = Run(Dir, "F:\\DCIM\\*.* /A /O-N", k622);
  EXPECT_EQ(dos.out,
            "\r\n"
            " Volume in drive F is CRAFTED\r\n"
            " Volume Serial Number is 1234-ABCD\r\n"
            " Directory of F:\\DCIM\r\n"
            "\r\n"
            ".            <DIR>         02-03-01   4:01p\r\n"
            "..           <DIR>         02-03-01   4:01p\r\n"
            "UNZONED  TXT             0 02-03-01   4:01p\r\n"
            "LATE     MOV             0 02-03-01   9:01p\r\n"
            "IMG_0001 JPG             0 02-03-01   2:01p\r\n"
            "        5 file(s)              0 bytes\r\n"
            "                         229,376 bytes free\r\n");
  // /A shows the hidden file; a pattern and one name are matched as on a folder drive.
  EXPECT_NE(Run(Dir, "F:\\ /A").out.find("SECRET   TXT             5"), std::string::npos);
  EXPECT_EQ(Run(Dir, "F:\\*.JPG /B /S").out, "F:\\Holiday photo.jpg\r\nF:\\DCIM\\IMG_0001.JPG\r\n");
  EXPECT_EQ(Run(Dir, "F:\\holida~1.jpg /B").out, "Holiday photo.jpg\r\n");
  const CapturedOutput missing = Run(Dir, "F:\\NOWHERE\\*.*");
  EXPECT_EQ(missing.messages, "Path not found\n");
  EXPECT_EQ(left_out_, 0u);
}

TEST_F(ExfatDirTest, ADamagedSetIsSaidAndItsFolderCountedAsLeftOut) {
  CraftedExfat image;
  const std::uint32_t dcim = image.Folder(CraftedExfat::kRoot, "DCIM");
  image.File(dcim, "good.jpg", 100);
  const std::size_t bad = image.File(dcim, "bad.jpg", 100);
  image.bytes[bad + 2] ^= 1;  // its set checksum
  image.File(CraftedExfat::kRoot, "top.txt", 7);
  Mount(image);
  const CapturedOutput listing = Run(Dir, "F:\\ /S /B");
  EXPECT_EQ(listing.out, "F:\\DCIM\r\nF:\\top.txt\r\nF:\\DCIM\\good.jpg\r\n");
  EXPECT_EQ(listing.messages, "Sector not found reading drive F\n");
  EXPECT_EQ(left_out_, 1u);
  const std::string chkdsk = Run(Chkdsk, "F:").out;
  // The damaged set's cluster is in use but in no file: the lines fall short of the total.
  EXPECT_NE(chkdsk.find("        8,192 bytes in 2 user files"), std::string::npos) << chkdsk;
}

// A folder of 16 MiB of entries is not held while it is listed: it lists in on-disk order as
// the same folder held whole lists (here, where /ON keeps that order), the set that crosses
// another left out and said in both.
TEST_F(ExfatDirTest, AFolderTooLargeToHoldListsAsOneHeldWhole) {
  CraftedExfat image(3, 4200);
  const std::uint32_t big = image.Folder(CraftedExfat::kRoot, "BIG", 4100);
  std::size_t five = 0;
  for (int i = 0; i < 174000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    if (i == 5) {
      five = image.File(big, name, 100);
    } else if (i == 6) {  // in the cluster of F0000005.TXT
      image.Set(big, name, 0x20, image.FirstCluster(five), 100, true);
    } else {
      image.Set(big, name, 0x20, 0, 0, true);
    }
  }
  for (int i = 1; i <= 20; ++i)
    image.Set(big, "zz long name " + std::to_string(i) + ".txt", 0x20, 0, 0, true);
  Mount(image);
  for (const Personality personality : {k95, k622}) {
    const CapturedOutput streamed = Run(Dir, "F:\\ /S", personality);
    const CapturedOutput held = Run(Dir, "F:\\ /S /ON", personality);
    EXPECT_EQ(streamed.out.size(), held.out.size());
    EXPECT_TRUE(streamed.out == held.out);
    EXPECT_EQ(streamed.messages, "Sector not found reading drive F\n");
    EXPECT_EQ(held.messages, streamed.messages);
    EXPECT_NE(streamed.out.find("ZZLON~20 TXT"), std::string::npos);
    EXPECT_EQ(streamed.out.find("F0000006"), std::string::npos);
    EXPECT_NE(streamed.out.find("F0173999 TXT"), std::string::npos);
  }
}

TEST_F(ExfatDirTest, ChkdskGivesTheVolumesFiguresInTheWordsUsedForFat) {
  CraftedExfat image = SmallCard();
  image.SetFat(60, 0xFFFFFFF7);  // a bad cluster, which the bitmap marks in use
  image.SetBit(60, true);
  Mount(image);
  const CapturedOutput report = Run(Chkdsk, "F:");
  EXPECT_EQ(report.messages, "");
  // The root, the bitmap and the up-case table count with the folders; the lines add up.
  EXPECT_EQ(report.out,
            "\r\n"
            "Volume Serial Number is 1234-ABCD\r\n"
            "\r\n"
            "      262,144 bytes total disk space\r\n"
            "        4,096 bytes in bad sectors\r\n"
            "        4,096 bytes in 1 hidden file\r\n"
            "       16,384 bytes in 1 directory\r\n"
            "       12,288 bytes in 4 user files\r\n"
            "      225,280 bytes available on disk\r\n"
            "\r\n"
            "        4,096 bytes in each allocation unit\r\n"
            "           64 total allocation units on disk\r\n"
            "           55 available allocation units on disk\r\n");
}

// Cards filled through exfat-fuse: CHKDSK's units are those dump.exfat shows, its files and
// folders those fsck.exfat counts, each file its clusters, and the lines add up to the total,
// the root, the bitmap and the up-case table as mkfs.exfat lays them out among them.
TEST_F(ExfatDirTest, ChkdskFiguresAgreeWithTheExfatTools) {
  if (!test_support::ExfatToolsAvailable()) GTEST_SKIP() << "mkfs.exfat is needed";
  if (const std::string why = test_support::ExfatMount::Unavailable(); !why.empty())
    GTEST_SKIP() << why;
  for (const std::uint64_t unit : {std::uint64_t{4096}, std::uint64_t{32768}}) {
    SCOPED_TRACE(unit);
    const std::string image = image_tree_.Path("card" + std::to_string(unit) + ".img");
    test_support::MakeExfat(image, 64 << 20, unit, "CARD");
    std::uint64_t user_bytes = 0;
    std::uint64_t files = 0;
    {
      test_support::ExfatMount card(image);
      ASSERT_FALSE(card.path().empty()) << "exfat-fuse did not mount " << image;
      const auto put = [&](const std::string& name, std::size_t size) {
        card.Put(name, std::string(size, 'x'));
        user_bytes += (size + unit - 1) / unit * unit;
        ++files;
      };
      // A folder of long names past one cluster of entries, nested and empty folders.
      for (std::size_t i = 0; i < 150; ++i)
        put("DCIM/100CANON/a long name for picture number " + std::to_string(i) + ".jpg",
            i * 997 % 70000);
      put("Music/album/track.flac", 300000);
      put("empty.txt", 0);
      ASSERT_EQ(mkdir(card.Path("Empty folder").c_str(), 0755), 0);
    }
    const auto volume = ExfatVolume::Open(image);
    const DiskFigures figures = ExfatDiskFigures(*volume);
    EXPECT_EQ(test_support::ExfatDumpFigure(image, "Cluster size"), figures.unit_bytes);
    EXPECT_EQ(test_support::ExfatDumpFigure(image, "Total Clusters"), figures.total_units);
    EXPECT_EQ(test_support::ExfatFreeClusters(image), figures.available_units);
    ASSERT_TRUE(figures.contents.has_value());
    const VolumeContents& contents = *figures.contents;
    const std::string fsck = test_support::Shell(std::string(test_support::kWithSbin) +
                                                 "fsck.exfat -n " + image + " 2>&1");
    // fsck.exfat counts the root among the directories.
    EXPECT_NE(fsck.find("directories " + std::to_string(contents.directories + 1) + ", files " +
                        std::to_string(contents.user_files + contents.hidden_files)),
              std::string::npos)
        << fsck;
    EXPECT_EQ(contents.directories, 5u);
    EXPECT_EQ(contents.user_files, files);
    EXPECT_EQ(contents.user_bytes, user_bytes);
    EXPECT_EQ(contents.bad_bytes, 0u);
    EXPECT_EQ(contents.bad_bytes + contents.hidden_bytes + contents.directory_bytes +
                  contents.user_bytes + figures.available_bytes,
              figures.total_bytes);
  }
}

TEST_F(ExfatDirTest, FilesAreReadAndNeverWritten) {
  CraftedExfat image = SmallCard();
  Mount(image);
  const RealFiles files(drives_);
  EXPECT_EQ(files.ReadBytes("F:\\SECRET.TXT").size(), 5u);
  EXPECT_EQ(files.OpenLines("f:\\holiday photo.jpg")->Length(), 10000);
  EXPECT_TRUE(files.Exists("F:\\DCIM\\late.mov"));
  EXPECT_FALSE(files.Exists("F:\\DCIM"));
  EXPECT_EQ(test_support::ErrorOf([&] { files.Create("F:\\NEW.TXT"); }), kPermissionDenied);
  EXPECT_EQ(test_support::ErrorOf([&] { files.ReadBytes("F:\\MISSING.TXT"); }), kPermissionDenied);
  EXPECT_EQ(test_support::ErrorOf([&] { files.OpenLines("F:\\MISSING.TXT"); }), kFileNotFound);
  EXPECT_EQ(test_support::ErrorOf([&] { files.Delete("F:\\SECRET.TXT"); }), kPermissionDenied);
}

}  // namespace
}  // namespace host
