// Runs of the built program in Command Mode on exFAT cards filled through exfat-fuse and
// mapped as drive F:, against the same files copied into a Linux folder mapped as E:: the
// figures are the same at every cluster size, and the card's own is found.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/exfat_image.h"
#include "support/fat_image.h"
#include "support/run_texts.h"
#include "support/temp_tree.h"

namespace {

using Outcome = test_support::ChildResult;

// Each test fills a card with Card() and runs the program on it with Run(). Card() writes the same
// files to copy/, mapped as E:, so a run on E: supplies the expected text for F: and no totals are
// worked out here.
class ExfatDriveBinary : public testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::ExfatToolsAvailable()) GTEST_SKIP() << "mkfs.exfat is needed";
    if (const std::string why = test_support::ExfatMount::Unavailable(); !why.empty())
      GTEST_SKIP() << why;
    ASSERT_EQ(mkdir(tree_.Path("c").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tree_.Path("copy").c_str(), 0755), 0);
  }

  // A card of `cluster` bytes a cluster holding the files, which are copied into copy/ too.
  std::string Card(std::uint64_t cluster) {
    const std::string image = tree_.Path("card.img");
    // A test may call Card() more than once: the old image goes, while copy/ is written over with
    // the same names and sizes.
    std::filesystem::remove(image);
    test_support::MakeExfat(image, 256 << 20, cluster, "CAMERA");
    test_support::ExfatMount card(image);
    // Thrown because a gtest ASSERT can't be used in a function that returns a value.
    if (card.path().empty()) throw std::runtime_error("exfat-fuse did not mount " + image);
    std::uint64_t size = 1;
    for (int folder = 0; folder < 3; ++folder) {
      // The sizes follow a fixed sequence, so every card holds the same files: 1, 8, 57, 400,
      // 2801, 19608, 137257, 960800. The remainder below keeps a file under 300000 bytes, so the
      // eighth gets 60800.
      for (int i = 0; i < 15; ++i, size = size * 7 % 999983 + 1) {
        // Every fourth name has blanks and a lower-case extension: 101CANON/IMG_1004 long name.jpg
        // stands beside 101CANON/IMG_1005.JPG.
        const std::string name = "DCIM/" + std::to_string(100 + folder) + "CANON/IMG_" +
                                 std::to_string(1000 + i) +
                                 (i % 4 == 0 ? " long name.jpg" : ".JPG");
        const std::string bytes(size % 300000, 'p');
        card.Put(name, bytes);
        Put("copy/" + name, bytes);
      }
    }
    // An empty file outside DCIM, so of the targets used here only the root reaches it.
    card.Put("MISC/empty.txt", "");
    Put("copy/MISC/empty.txt", "");
    return image;
  }

  // Creates the parent folders first; ones that already exist are no error.
  void Put(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(tree_.Path(relative)).parent_path());
    tree_.Put(relative, bytes);
  }

  Outcome Run(const std::vector<std::string>& args, const std::string& image) {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin", "TZ=UTC", "TALLYGAP_DRIVE_C=" + tree_.Path("c"),
        "TALLYGAP_DRIVE_E=" + tree_.Path("copy"), "TALLYGAP_DRIVE_F=" + image};
    std::vector<std::string> argv = {TALLYGAP_BINARY_DIR "/tallygap"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome outcome = test_support::RunChild({.argv = argv, .environment = &env});
    EXPECT_FALSE(outcome.timed_out);
    return outcome;
  }

  test_support::TempTree tree_{"exfat-e2e"};
};

TEST_F(ExfatDriveBinary, ACardMeasuresAsItsFilesInAFolderAtEveryClusterSize) {
  // One card serves all the sizes, since the switch selects the size to reckon with, whatever the
  // card's own is.
  const std::string image = Card(32768);
  for (const char* size : {"/512", "/1024", "/2048", "/4096", "/8192", "/16384", "/32768"}) {
    for (const char* target : {"\\", "\\DCIM\\101CANON\\*.JPG"}) {
      SCOPED_TRACE(std::string(size) + " " + target);
      const Outcome card = Run({std::string("F:") + target, size}, image);
      const Outcome folder = Run({std::string("E:") + target, size}, image);
      EXPECT_EQ(card.status, 0) << card.err;
      EXPECT_EQ(card.err, "");
      std::string expected = folder.out;
      // Only the first "E:" is changed. Output without one makes find return npos, and replace
      // then throws out_of_range.
      expected.replace(expected.find("E:"), 2, "F:");
      EXPECT_EQ(card.out, expected);
    }
  }
}

TEST_F(ExfatDriveBinary, TheCardsOwnClusterSizeIsFound) {
  // The second size is above the largest switch used in the test before, /32768.
  for (const std::uint64_t cluster : {4096u, 131072u}) {
    SCOPED_TRACE(cluster);
    const std::string image = Card(cluster);
    const Outcome run = Run({"F:\\", "//"}, image);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" Actual Cluster Size ....... " + std::to_string(cluster) + " bytes"),
              std::string::npos)
        << run.out;
  }
}

TEST_F(ExfatDriveBinary, ADamagedMainBootRegionIsSaidAndTheBackupRead) {
  const std::string image = Card(4096);
  {
    // A byte of the boot code: only the checksum tells.
    std::FILE* file = std::fopen(image.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 300, SEEK_SET);
    const int byte = std::fgetc(file);
    // Reading moved the position on by one, and C requires a repositioning between a read and a
    // write on the same stream.
    std::fseek(file, 300, SEEK_SET);
    std::fputc(byte ^ 1, file);
    std::fclose(file);
  }
  const Outcome run = Run({"F:\\", "/4096"}, image);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "TALLYGAP: F: " + image + ": the main boot region is damaged; its backup is read\n");
  // The damage shows on standard error alone: the status stays 0 and the table must still equal
  // the folder's.
  const Outcome folder = Run({"E:\\", "/4096"}, image);
  std::string expected = folder.out;
  expected.replace(expected.find("E:"), 2, "F:");
  EXPECT_EQ(run.out, expected);
}

}  // namespace
