// The facts of paths on real temporary trees and images.
#include "host/files/path_facts.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace host
