// The facts of paths on real temporary trees and images.
#include "host/files/path_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/exfat_image.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace host {
namespace {

TEST(PathFacts, KindsSizesAndLinks) {
  test_support::TempTree tree("facts");
  tree.Put("file", std::string(1234, 'x'));
  ASSERT_EQ(symlink(tree.Path("file").c_str(), tree.Path("link").c_str()), 0);
  EXPECT_EQ(LookAt(tree.root()).kind, PathKind::kFolder);
  const PathFacts file = LookAt(tree.Path("link"));
  EXPECT_EQ(file.kind, PathKind::kFile);
  EXPECT_EQ(file.bytes, 1234u);
  EXPECT_EQ(file.absolute, tree.Path("file"));
  const PathFacts missing = LookAt(tree.Path("none"));
  EXPECT_EQ(missing.kind, PathKind::kMissing);
  EXPECT_EQ(missing.why, "No such file or directory");
  EXPECT_EQ(LookAt("/dev/null").kind, PathKind::kOther);
  // A temporary folder is on no FAT mount.
  EXPECT_EQ(LookAt(tree.root()).mount_fs, "");
}

TEST(PathFacts, ExfatIsToldFromFat) {
  test_support::TempTree tree("facts");
  int status = 0;
  test_support::Shell("truncate -s 8M " + tree.Path("x.img") +
                          " && PATH=$PATH:/usr/sbin:/sbin mkfs.exfat " + tree.Path("x.img") +
                          " >/dev/null 2>&1",
                      &status);
  if (status != 0 || !test_support::FatToolsAvailable()) GTEST_SKIP() << "image tools missing";
  EXPECT_TRUE(HoldsExfat(tree.Path("x.img"), 0));
  const test_support::FatImage fat(16, 16384, 4);
  EXPECT_FALSE(HoldsExfat(fat.path(), 0));
  EXPECT_FALSE(HoldsExfat(test_support::PartitionedDisk(tree), 0));
}

// A folder on a card that FUSE mounts is read as on its volume: the file system and the
// cluster size from the device behind the mount.
TEST(PathFacts, AFuseMountIsReadThroughItsDevice) {
  if (!test_support::ExfatToolsAvailable()) GTEST_SKIP() << "mkfs.exfat is needed";
  if (const std::string why = test_support::ExfatMount::Unavailable(); !why.empty())
    GTEST_SKIP() << why;
  test_support::TempTree tree("facts");
  test_support::MakeExfat(tree.Path("card.img"), 32 << 20, 16384);
  test_support::ExfatMount card(tree.Path("card.img"));
  ASSERT_FALSE(card.path().empty());
  card.Put("DCIM/IMG_0001.JPG", "jpeg");
  const PathFacts facts = LookAt(card.Path("DCIM"));
  EXPECT_EQ(facts.kind, PathKind::kFolder);
  EXPECT_EQ(facts.mount_fs, "exfat");
  EXPECT_EQ(facts.mount_cluster, 16384u);
  EXPECT_EQ(facts.mount_device, card.device());
  EXPECT_EQ(facts.mount_bytes, std::uint64_t{32} << 20);
}

}  // namespace
}  // namespace host
