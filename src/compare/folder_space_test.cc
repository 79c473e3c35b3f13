// The entries each name takes, the clusters the folders of a walk take, and the free space
// predicted for fresh images against what mtools and exfat-fuse leave once a tree is copied in.
#include "compare/folder_space.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/exfat_image.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace compare {
namespace {

using test_support::TempTree;

// Both counts follow from a name's UTF-16 length n: exFAT takes 2 plus n/15 rounded up, FAT takes
// 1 plus n/13 rounded up unless the name passes as a short one. The lengths at the end of the
// table sit on the edges: 26 units give 1 + 2 = 3 on FAT and 27 give 1 + 3 = 4, while exFAT steps
// from 3 to 4 between 15 and 16.
TEST(DirectoryEntries, ShortNamesTakeOneLongNamesOnePerThirteenUnits) {
  const struct {
    const char* name;
    std::uint64_t fat;
    std::uint64_t exfat;
  } cases[] = {
      {"README.TXT", 1, 3},
      {"readme.txt", 1, 3},  // each part of one case: the case goes into the entry's flags
      {"README.txt", 1, 3},
      {"IMG_0001.JPG", 1, 3},
      {"DON'T.TXT", 1, 3},
      {"ReadMe.txt", 2, 3},  // a base of both cases
      {"ABCDEFGHI.TXT", 2, 3},
      {"A.JPEG", 2, 3},
      {"x.tar.gz", 2, 3},
      {".hidden", 2, 3},
      {"a b.txt", 2, 3},
      {"A+B", 2, 3},
      {"ABC.", 1, 3},                          // the trailing dot is dropped
      {"\xc3\xa9.txt", 1, 3},                  // e acute: code page 437 has its capital
      {"\xc3\x89.TXT", 1, 3},                  // E acute
      {"\xc3\xa9\xc3\x89.txt", 2, 3},          // both cases
      {"\xc3\xa0.txt", 2, 3},                  // a grave, whose capital code page 437 lacks
      {"\xe6\x97\xa5\xe6\x9c\xac.txt", 2, 3},  // not in code page 437
      {"\xf0\x9f\x93\xb7.jpg", 2, 3},          // six UTF-16 units
      {"exactly-13-ch", 2, 3},
      {"exactly-14-chr", 3, 3},
      {"fifteen-units-x", 3, 3},
      {"sixteen-units-xy", 3, 4},
      {"twenty-six-units-long-name", 3, 4},
      {"twenty-seven-units-long-nam", 4, 4},
  };
  // One FAT type is enough here, since the count depends only on whether the format is exFAT.
  for (const auto& c : cases) {
    EXPECT_EQ(DirectoryEntries(FileSystem::kFat16, c.name), c.fat) << c.name;
    EXPECT_EQ(DirectoryEntries(FileSystem::kExfat, c.name), c.exfat) << c.name;
  }
  // 255 units: 255/13 rounds up to 20, plus the short entry makes 21; 255/15 is exactly 17, plus
  // two makes 19.
  const std::string longest(255, 'a');
  EXPECT_EQ(DirectoryEntries(FileSystem::kFat32, longest), 21u);
  EXPECT_EQ(DirectoryEntries(FileSystem::kExfat, longest), 19u);
}

// FolderSpace::Entry reads only the name, so the size of 1 and the folder flag given by these two
// helpers do not change a count.
host::WalkEntry File(std::string_view name) {
  return {name, 1, false};
}
host::WalkEntry Dir(std::string_view name) {
  return {name, 0, true};
}

// Walks three folders by hand in the order a real walk gives them. A folder's entries are held
// open until the next Folder call or Finish closes it and rounds them up to clusters, so the
// expected sums are written as one term per folder.
TEST(FolderSpace, CountsEachFolderFromItsEntries) {
  FolderSpace space({FileSystem::kFat16, FileSystem::kFat32, FileSystem::kExfat}, "PHOTOS");
  space.Folder("");
  space.Entry(File("IMG_0001.JPG"));
  space.Entry(Dir("Holiday pictures"));
  space.Entry(File("notes.txt"));
  space.Folder("Holiday pictures");
  // These names are 22 or 23 units long, which gives 3 entries on FAT and 4 on exFAT for both
  // lengths.
  for (int i = 0; i < 20; ++i) space.Entry(File("holiday picture 0" + std::to_string(i) + ".jpg"));
  space.Entry(Dir("empty"));
  // No entry follows, so this folder is counted only because Finish closes it.
  space.Folder("Holiday pictures/empty");
  space.Finish();
  // FAT: the root 1 + 3 + 1 and the label; the folder "." and "..", 20 x 3 and 1: 63 entries,
  // 2,016 bytes; the empty folder "." and "..".
  EXPECT_EQ(space.RootEntries(FileSystem::kFat16), 6u);
  // 63 entries are 2,016 bytes, four clusters of 512, and the empty folder adds one. The root is
  // left out on FAT16, where it lies in a region of its own.
  EXPECT_EQ(space.FolderClusters(FileSystem::kFat16, 512), 4u + 1);
  EXPECT_EQ(space.FolderClusters(FileSystem::kFat16, 4096), 1u + 1);
  EXPECT_EQ(space.FolderClusters(FileSystem::kFat32, 512), 4u + 1 + 1);  // and the root's chain
  EXPECT_EQ(space.FolderClusters(FileSystem::kFat32, 65536), 3u);
  // 128 KiB is a size the comparison knows, but it lies past the largest FAT index, so the answer
  // is 0 rather than a sum.
  EXPECT_EQ(space.FolderClusters(FileSystem::kFat32, 131072), 0u);  // no FAT size
  // exFAT: the root 3 + 3 + 4 + 3; the folder 20 x 4 and 3: 2,656 bytes; an empty folder
  // still takes a cluster.
  EXPECT_EQ(space.RootEntries(FileSystem::kExfat), 13u);
  // The root's 13 entries are 416 bytes and fit one cluster of 512; the folder's 83 entries, 2,656
  // bytes, need six; the empty folder takes the last one.
  EXPECT_EQ(space.FolderClusters(FileSystem::kExfat, 512), 1u + 6 + 1);
  EXPECT_EQ(space.FolderClusters(FileSystem::kExfat, 32u << 20), 3u);
  EXPECT_EQ(space.Oversized(FileSystem::kFat16), 0u);
}

// Covers the walks that do not simply name a folder and list it. The root is open from
// construction, so an entry that comes before any Folder call goes into it.
TEST(FolderSpace, AFileTargetAnUnreadableFolderAndFormatsLeftOut) {
  FolderSpace space({FileSystem::kFat16}, "NO NAME");  // mkfs.fat's word for no label
  space.Entry(File("ONE.TXT"));                        // a target that is a file: no folder named
  // No folder has been named yet, so this closes the root with its one entry and opens "locked" as
  // an empty folder of "." and "..".
  space.Unreadable("locked", 13);
  space.Folder("part");
  for (int i = 0; i < 100; ++i) space.Entry(File("A.TXT"));
  // "part" is the open folder, so the call returns early and the 102 entries stay. Opening it
  // again would count the folder twice.
  space.Unreadable("part", 5);  // after 102 entries, 3,264 bytes
  space.Folder("part/below");
  // The open path "part/below" starts with "part" followed by a slash, which shows that "part" was
  // closed and counted before.
  space.Unreadable("part", 2);  // moved while the walk was below it
  space.Finish();
  EXPECT_EQ(space.RootEntries(FileSystem::kFat16), 1u);
  // "locked" takes one cluster, "part" with 3,264 bytes takes two and "part/below" one. The root's
  // single entry is not in the sum on FAT16.
  EXPECT_EQ(space.FolderClusters(FileSystem::kFat16, 2048), 1u + 2 + 1);
  EXPECT_EQ(space.FolderClusters(FileSystem::kExfat, 2048), 0u);
  EXPECT_EQ(space.RootEntries(FileSystem::kExfat), 0u);
}

// Checks the limit at its edge: exactly 65,536 entries are allowed and 65,537 are not. Ordinary
// folders are judged as they close, but the root only in Finish, where the label's entry is added.
TEST(FolderSpace, FoldersPastTheirFormatsEntries) {
  FolderSpace space({FileSystem::kFat32, FileSystem::kExfat}, "BIG");
  const auto fill = [&](std::string_view path, int names) {
    space.Folder(path);
    for (int i = 0; i < names; ++i) space.Entry(File("A.TXT"));
  };
  fill("", 65536);      // with the label: one past
  fill("full", 65534);  // with "." and "..": exactly 65,536
  // With "." and ".." these come to 65,537 entries, one too many. There are six of them so that
  // the list of five kept paths overflows.
  for (int i = 0; i < 6; ++i) fill("over" + std::to_string(i), 65535);
  space.Finish();
  EXPECT_EQ(space.Oversized(FileSystem::kFat32), 7u);
  // The list held over0 to over4 when Finish put the root at its front, which pushed over4 out.
  // The count of 7 still includes the paths that were dropped.
  EXPECT_EQ(space.OversizedPaths(FileSystem::kFat32),
            (std::vector<std::string>{"", "over0", "over1", "over2", "over3"}));
  EXPECT_EQ(space.Oversized(FileSystem::kExfat), 0u);  // 256 MiB of entries: 8,388,608
}

// Of 100 clusters, 3 + 2 + 90 are used and 5 stay free; with 96 for the files the need is 101, one
// cluster short. The last call overflows the sum, which must end as a shortfall and not wrap round
// to a small use.
TEST(RoomLeft, FreeOrShortByTheBytes) {
  Layout layout;
  layout.clusters = 100;
  layout.system_clusters = 3;
  EXPECT_EQ(RoomLeft(layout, 4096, 2, 90 * 4096).free_bytes, 5u * 4096);
  const Room short_by = RoomLeft(layout, 4096, 2, 96 * 4096);
  EXPECT_EQ(short_by.free_bytes, 0u);
  EXPECT_EQ(short_by.short_bytes, 4096u);
  EXPECT_GT(RoomLeft(layout, 4096, 2, ~std::uint64_t{0}).short_bytes, 0u);
}

// The walk as the host gives it: each folder's entries, then the folders in it.
void Walk(const std::filesystem::path& root, const std::string& path, FolderSpace& space,
          SizeSums& sums) {
  // The whole folder has to be listed before the recursion starts. FolderSpace holds one open
  // folder, so going down inside the loop would credit the parent's later entries to the child.
  space.Folder(path);
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(root / path)) {
    const std::string name = entry.path().filename().string();
    const bool folder = entry.is_directory();
    // A folder adds nothing to the file sums; its clusters come from FolderSpace.
    const std::uint64_t size = folder ? 0 : entry.file_size();
    space.Entry({name, size, folder});
    if (folder)
      folders.push_back(name);
    else
      sums.Add(size);
  }
  for (const std::string& name : folders)
    Walk(root, path.empty() ? name : path + "/" + name, space, sums);
}

struct Predicted {
  std::uint64_t free_bytes = 0;
  std::uint64_t root_entries = 0;
};

// Runs the same steps as a comparison for one format and one cluster size: walk, finish, lay out,
// subtract. The cluster must be one of the compared sizes, because its index picks the allocated
// sum.
Predicted Predict(FileSystem fs, const std::string& tree, std::uint64_t volume,
                  std::uint64_t cluster, const std::string& label) {
  FolderSpace space({fs}, label);
  SizeSums sums;
  Walk(tree, "", space, sums);
  space.Finish();
  const auto layout = LayOut(fs, volume, cluster);
  // A volume that cannot be laid out gives zeros, which then fail the caller's check against the
  // real image.
  if (!layout) return {};
  const Room room = RoomLeft(*layout, cluster, space.FolderClusters(fs, cluster),
                             sums.allocated[static_cast<std::size_t>(IndexOfCluster(cluster))]);
  EXPECT_EQ(room.short_bytes, 0u);
  return {room.free_bytes, space.RootEntries(fs)};
}

// A fresh sparse image made by the command the comparison names.
std::string MadeImage(const TempTree& where, FileSystem fs, std::uint64_t bytes,
                      std::uint64_t cluster, const std::string& label) {
  const std::string image = where.Path("volume.img");
  int status = 0;
  std::string command = FormatCommand(fs, cluster, image);
  // The label option goes in at the first blank, right after the command's first word. It is not
  // quoted, so a label has to be one plain word.
  if (!label.empty())
    command.insert(command.find(' '), (fs == FileSystem::kExfat ? " -L " : " -n ") + label);
  // Removing the old image first matters: truncate alone would keep the contents of an existing
  // file.
  test_support::Shell("rm -f " + image + " && truncate -s " + std::to_string(bytes) + " " + image +
                          " && " + test_support::kWithSbin + command + " >/dev/null 2>&1",
                      &status);
  EXPECT_EQ(status, 0) << command;
  return image;
}

struct ImageCase {
  FileSystem fs;
  std::uint64_t bytes;
  std::uint64_t cluster;
  const char* label;
};

TEST(FolderSpaceAgainstTools, FreeAfterMcopyIsWhatMdirShows) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  TempTree tree("folders");
  test_support::MakeNamesTree(tree.Path("tree"));
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // Three of the volumes have lengths that are not whole 512-byte sectors, so the prediction must
  // also hold for an image that ends in part of one.
  const ImageCase cases[] = {
      {FileSystem::kFat12, 1440 * 1024, 512, ""},  // a floppy: 224 root entries, unaligned
      {FileSystem::kFat12, 12 * kMiB + 4321, 4096, "CARD"},
      {FileSystem::kFat16, 32 * kMiB, 1024, ""},
      {FileSystem::kFat16, 100 * kMiB + 12345, 2048, "PHOTOS"},
      {FileSystem::kFat16, 300 * kMiB, 65536, ""},  // a root region of 2,048 entries
      {FileSystem::kFat32, 64 * kMiB, 512, ""},     // a root of several clusters
      {FileSystem::kFat32, 1024 * kMiB + 777, 4096, "PHOTOS"},
      {FileSystem::kFat32, 4096 * kMiB, 32768, ""},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(std::string(host::NameOf(c.fs)) + " " + std::to_string(c.bytes) + " " +
                 std::to_string(c.cluster));
    TempTree where("image");
    const std::string image = MadeImage(where, c.fs, c.bytes, c.cluster, c.label);
    int status = 0;
    const std::string copied = test_support::McopyInto(image, tree.Path("tree"), &status);
    ASSERT_EQ(status, 0) << copied;
    // The label must be the one the image was made with, since its entry counts towards the root.
    const Predicted predicted = Predict(c.fs, tree.Path("tree"), c.bytes, c.cluster, c.label);
    EXPECT_EQ(test_support::MdirFreeBytes(image), predicted.free_bytes);
  }
}

TEST(FolderSpaceAgainstTools, FreeAfterCopyThroughExfatFuseIsWhatDumpExfatShows) {
  if (!test_support::HaveTool("mkfs.exfat") || !test_support::HaveTool("dump.exfat"))
    GTEST_SKIP() << "exfatprogs is not installed";
  if (const std::string why = test_support::ExfatMount::Unavailable(); !why.empty())
    GTEST_SKIP() << why << ": the copy through exfat-fuse is left out";
  TempTree tree("folders");
  test_support::MakeNamesTree(tree.Path("tree"));
  constexpr std::uint64_t kMiB = 1024 * 1024;
  const ImageCase cases[] = {
      {FileSystem::kExfat, 8 * kMiB, 512, ""},
      {FileSystem::kExfat, 64 * kMiB + 4321, 4096, "PHOTOS"},
      {FileSystem::kExfat, 300 * kMiB, 131072, ""},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " " + std::to_string(c.cluster));
    TempTree where("image");
    const std::string image = MadeImage(where, c.fs, c.bytes, c.cluster, c.label);
    {
      // The inner block ends the mount object's life before the free clusters are read from the
      // image.
      test_support::ExfatMount mount(image);
      ASSERT_FALSE(mount.path().empty()) << "exfat-fuse did not mount " << image;
      int status = 0;
      // The "/." copies what is in the tree and not the tree folder itself, so its names land in
      // the volume's root as Predict assumes.
      const std::string copied =
          test_support::Shell("cp -r " + test_support::ShellQuoted(tree.Path("tree")) + "/. " +
                                  test_support::ShellQuoted(mount.path()) + " 2>&1",
                              &status);
      ASSERT_EQ(status, 0) << copied;
    }
    const auto free_clusters = test_support::ExfatFreeClusters(image);
    ASSERT_TRUE(free_clusters.has_value());
    const Predicted predicted = Predict(c.fs, tree.Path("tree"), c.bytes, c.cluster, c.label);
    EXPECT_EQ(*free_clusters * c.cluster, predicted.free_bytes);
  }
}

// FAT16's root region holds what mkfs.fat gives it: 512 entries, and mcopy stops at the first
// name past them ("No directory slots").
TEST(FolderSpaceAgainstTools, AFat16RootHoldsItsEntriesAndNoMore) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  constexpr std::uint64_t kVolume = 256ull << 20;
  constexpr std::uint64_t kCluster = 4096;
  const auto layout = LayOut(FileSystem::kFat16, kVolume, kCluster);
  ASSERT_TRUE(layout.has_value());
  // The file counts below are chosen around 512 entries and would prove nothing with another root
  // size.
  ASSERT_EQ(layout->root_entries, 512u);
  // Each name has a four-letter extension and takes two entries. Without a label 256 files fill
  // the 512 exactly and 257 need 514; with one, 255 files need 511 and 256 need 513.
  for (const auto& [label, files] :
       {std::pair{"", 256}, std::pair{"", 257}, std::pair{"CARD", 255}, std::pair{"CARD", 256}}) {
    SCOPED_TRACE(std::string(label) + " " + std::to_string(files));
    TempTree tree("root");
    std::filesystem::create_directory(tree.Path("tree"));
    // The files are empty and so take no clusters, which leaves the root's entries as the limit
    // under test. Starting from 10000 keeps the names equally long.
    for (int i = 0; i < files; ++i) tree.Put("tree/f" + std::to_string(10000 + i) + ".jpeg", "");
    FolderSpace space({FileSystem::kFat16}, label);
    SizeSums sums;
    Walk(tree.Path("tree"), "", space, sums);
    space.Finish();
    TempTree where("image");
    const std::string image = MadeImage(where, FileSystem::kFat16, kVolume, kCluster, label);
    int status = 0;
    const std::string copied = test_support::McopyInto(image, tree.Path("tree"), &status);
    const bool fits = space.RootEntries(FileSystem::kFat16) <= layout->root_entries;
    EXPECT_EQ(status == 0, fits) << copied;
    // The copy must fail for want of root entries, not for some other reason.
    if (!fits) {
      EXPECT_NE(copied.find("No directory slots"), std::string::npos) << copied;
    }
  }
}

}  // namespace
}  // namespace compare
