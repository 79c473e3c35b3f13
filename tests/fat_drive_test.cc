// Runs of the built program in Command Mode on FAT images mapped as drive F:, the results
// compared byte for byte with totals computed from the files' sizes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/expected_table.h"
#include "support/fat_image.h"
#include "support/run_texts.h"
#include "support/temp_tree.h"

namespace {

using test_support::FatImage;

using Outcome = test_support::ChildResult;

// The results table for files of these sizes on clusters of `cluster` bytes.
std::string Table(const std::vector<std::uint64_t>& sizes, std::uint64_t cluster) {
  // ExpectedRows works on signed sizes, so the unsigned ones are copied over. Its first two rows
  // stand above the rule and the third below it.
  const std::vector<long long> signed_sizes(sizes.begin(), sizes.end());
  const std::vector<std::string> rows =
      test_support::ExpectedRows(signed_sizes, static_cast<long long>(cluster));
  return test_support::kHeader + rows[0] + "\n" + rows[1] + "\n" + test_support::kRule + rows[2] +
         "\n";
}

using test_support::Heading;

// Fixture for runs of the real binary. C: is a fresh folder for each test, because gtest builds a
// new fixture every time, and F: is whatever image file the test passes to Run.
class FatDriveBinary : public testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
    // A fatal assertion here keeps the test body from running without a folder behind C:.
    ASSERT_EQ(mkdir(tree_.Path("c").c_str(), 0755), 0);
  }

  // An empty `system` leaves TALLYGAP_SYSTEM out of the environment altogether instead of setting
  // it to an empty value.
  Outcome Run(const std::vector<std::string>& args, const std::string& image,
              const std::string& system = "") {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC",
                                    "TALLYGAP_DRIVE_C=" + tree_.Path("c"),
                                    "TALLYGAP_DRIVE_F=" + image};
    if (!system.empty()) env.push_back("TALLYGAP_SYSTEM=" + system);
    std::vector<std::string> argv = {TALLYGAP_BINARY_DIR "/tallygap"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome outcome = test_support::RunChild({.argv = argv, .environment = &env});
    // This check is non-fatal, so the outcome still reaches the caller and its own comparisons
    // show what the child had written.
    EXPECT_FALSE(outcome.timed_out);
    return outcome;
  }

  test_support::TempTree tree_{"fat-e2e"};
};

TEST_F(FatDriveBinary, MeasuresTheVolumeAtItsOwnClusterSize) {
  FatImage image(16, 16384, 4, "PHOTOS");  // 2048-byte clusters
  // The sizes sit on and around the cluster boundary: at 2048 bytes per cluster, 2048 fills one
  // and wastes nothing, 2049 needs two and wastes 2047, and the empty file is listed too.
  const std::vector<std::uint64_t> root = {1, 2048, 2049, 10000, 0, 70001};
  const std::vector<std::uint64_t> below = {500, 4097, 123456};
  for (std::size_t i = 0; i < root.size(); ++i)
    image.Put("::/Root file number " + std::to_string(i) + ".dat", std::string(root[i], 'r'));
  image.MakeFolder("::/Holiday Pictures");
  for (std::size_t i = 0; i < below.size(); ++i)
    image.Put("::/Holiday Pictures/IMG_" + std::to_string(i) + ".JPG", std::string(below[i], 'p'));
  std::vector<std::uint64_t> everything = root;
  everything.insert(everything.end(), below.begin(), below.end());

  // Both system settings must give the same bytes for the same volume.
  for (const std::string system : {"", "dos"}) {
    SCOPED_TRACE(system);
    const Outcome root_only = Run({"F:\\", "//"}, image.path(), system);
    EXPECT_EQ(root_only.status, 0) << root_only.err;
    EXPECT_EQ(root_only.out,
              Heading("F:\\ (w/o subdir files)", " Actual Cluster Size ....... 2048 bytes") +
                  Table(root, 2048));
    // The given size replaces the volume's own 2048, and the files of the subfolder now count:
    // 2049 bytes fit one 4096-byte cluster, while 4097 need two and waste 4095.
    const Outcome tree = Run({"F:\\", "/4096"}, image.path(), system);
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.out,
              Heading("F:\\", " Selected Cluster Size ..... 4096 bytes") + Table(everything, 4096));
    EXPECT_EQ(tree.err, "");
  }
  // The folder was made under its long name and is reached here by its short alias. At 512 bytes,
  // 500 wastes 12, and 4097 takes nine clusters (4608) and wastes 511.
  const Outcome folder = Run({"F:\\HOLIDA~1\\*.JPG", "/512"}, image.path());
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(folder.out, Heading("F:\\HOLIDA~1\\*.JPG", " Selected Cluster Size ..... 512 bytes") +
                            Table(below, 512));
  EXPECT_EQ(tree_.Get("c/TALLYGAP.LOG"), "");
}

TEST_F(FatDriveBinary, Fat32CardDetectsItsClusters) {
  FatImage image(32, 70000, 1, "CARD");  // 512-byte clusters
  image.MakeFolder("::/DCIM");
  std::vector<std::uint64_t> sizes;
  // Sizes run from 777 to 99777 in steps of 9000. The first takes two 512-byte clusters and wastes
  // 247.
  for (std::uint64_t i = 0; i < 12; ++i) {
    sizes.push_back(777 + 9000 * i);
    image.Put("::/DCIM/DSC0" + std::to_string(100 + i) + ".JPG", std::string(sizes.back(), 'c'));
  }
  const Outcome run = Run({"F:\\DCIM", "//"}, image.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            Heading("F:\\DCIM (w/o subdir files)", " Actual Cluster Size ....... 512 bytes") +
                Table(sizes, 512));
}

TEST_F(FatDriveBinary, AFileThatHoldsNoVolumeIsRefusedAtTheStart) {
  const std::string path = tree_.Path("photo.jpg");
  std::ofstream(path) << std::string(10000, 'x');
  const Outcome run = Run({"F:\\", "//"}, path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "TALLYGAP_DRIVE_F names a file that holds no readable FAT or exFAT volume: " +
                         path + " (no FAT boot sector)\n");
}

// A folder of the volume that cannot be read (its chain points to itself) is a folder left
// out, as a host folder that cannot be read is: its message, the note below the table of what
// could be read, and status 1.
TEST_F(FatDriveBinary, AFolderThatCannotBeReadIsLeftOutAndSaid) {
  test_support::CraftedFat12 crafted;
  crafted.Entry(test_support::CraftedFat12::kRoot, "KEPT    TXT", 0x20, 2, 1000);
  crafted.SetFat(2, 0xFFF);
  crafted.Entry(test_support::CraftedFat12::kRoot + 32, "SUB        ", 0x10, 3, 0);
  crafted.SetFat(3, 3);  // a chain that never ends
  const std::string image = crafted.Write(tree_);
  const Outcome run = Run({"F:\\", "/512"}, image);
  EXPECT_EQ(run.status, 1);
  // The message stays on the screen above the table, so "Processing... " does too.
  EXPECT_EQ(run.out, Heading("F:\\", " Selected Cluster Size ..... 512 bytes") +
                         "Processing... \n" + Table({1000}, 512) +
                         " Note: 1 folder could not be read; the totals leave out what they "
                         "hold.\n");
  EXPECT_EQ(run.err, "Sector not found reading drive F\n");
}

// Cameras and players without a clock write a date word of 0 (DIR shows 00-00-80), or a day
// without a month (00-15-80): their files count like any other, in both listing layouts.
TEST_F(FatDriveBinary, FilesWithoutAMonthAreCounted) {
  test_support::CraftedFat12 crafted;
  crafted.Entry(test_support::CraftedFat12::kRoot, "PASSWD     ", 0x20, 2, 1221);
  crafted.SetFat(2, 3);
  crafted.SetFat(3, 4);
  crafted.SetFat(4, 0xFFF);
  crafted.Entry(test_support::CraftedFat12::kRoot + 32, "UNDATED TXT", 0x20, 5, 10);
  crafted.bytes[test_support::CraftedFat12::kRoot + 32 + 24] = 0x0F;  // day 15, month 0, 1980
  crafted.SetFat(5, 0xFFF);
  const std::string image = crafted.Write(tree_);
  for (const std::string system : {"", "dos"}) {
    SCOPED_TRACE(system);
    const Outcome run = Run({"F:\\", "/512"}, image, system);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              Heading("F:\\", " Selected Cluster Size ..... 512 bytes") + Table({1221, 10}, 512));
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
