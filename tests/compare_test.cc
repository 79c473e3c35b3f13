// Runs of the built program's --compare on real folders, FAT images and DOS targets: the sums
// for every cluster size against those computed from the files' sizes, the refusals with their
// statuses, and the text a person reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/exfat_image.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;
using Outcome = test_support::ChildResult;

// One size's figures as the JSON form gives them.
struct Figures {
  std::uint64_t allocated = 0, wasted = 0, short_files = 0, long_files = 0;
  bool operator==(const Figures&) const = default;
};

std::uint64_t NumberAfter(const std::string& text, const std::string& name, std::size_t from) {
  const std::size_t at = text.find("\"" + name + "\": ", from);
  if (at == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(text.substr(at + name.size() + 4));
}

std::map<std::uint64_t, Figures> SizesOf(const std::string& json) {
  std::map<std::uint64_t, Figures> sizes;
  for (std::size_t at = json.find("{\"cluster\": "); at != std::string::npos;
       at = json.find("{\"cluster\": ", at + 1)) {
    sizes[NumberAfter(json, "cluster", at)] = {
        NumberAfter(json, "allocated", at), NumberAfter(json, "wasted", at),
        NumberAfter(json, "short_files", at), NumberAfter(json, "long_files", at)};
  }
  return sizes;
}

std::map<std::uint64_t, Figures> Expected(const std::vector<std::uint64_t>& files,
                                          std::uint64_t largest) {
  std::map<std::uint64_t, Figures> sizes;
  for (std::uint64_t c = 512; c <= largest; c *= 2) {
    Figures& f = sizes[c];
    for (const std::uint64_t size : files) {
      if (size == 0) continue;
      const std::uint64_t clusters = (size + c - 1) / c;
      f.allocated += clusters * c;
      f.wasted += clusters * c - size;
      (clusters == 1 ? f.short_files : f.long_files) += 1;
    }
  }
  return sizes;
}

class CompareBinary : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(base_ / "c"); }

  void File(const std::string& name, std::uint64_t size) {
    fs::create_directories((base_ / name).parent_path());
    std::ofstream(base_ / name, std::ios::binary) << std::string(size, 'x');
  }

  Outcome Run(const std::vector<std::string>& args, const std::string& program = "",
              bool as_nobody = false) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "TZ=UTC",
                                    "LC_ALL=" + locale_,
                                    "TALLYGAP_DRIVE_C=" + (base_ / "c").string()};
    env.insert(env.end(), extra_env_.begin(), extra_env_.end());
    std::vector<std::string> argv = {program.empty() ? TALLYGAP_BINARY_DIR "/tallygap" : program};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome outcome =
        test_support::RunChild({.argv = argv, .environment = &env, .as_nobody = as_nobody});
    EXPECT_FALSE(outcome.timed_out);
    return outcome;
  }

  test_support::TempTree tree_{"compare"};
  const fs::path base_ = tree_.root();
  std::vector<std::string> extra_env_;
  std::string locale_ = "C.UTF-8";
};

// Folders, a FAT image, a DOS target and one file, each against the sums of its files.
TEST_F(CompareBinary, EverySizeEqualsTheSumsOfTheFiles) {
  const std::vector<std::uint64_t> sizes = {1, 511, 512, 513, 4096, 70000, 0, 1 << 20, 33333};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    File("tree/" +
             std::string(i % 3 == 0   ? ""
                         : i % 3 == 1 ? "a/"
                                      : "a/Long Name b/") +
             "f" + std::to_string(i),
         sizes[i]);
  }
  // Past 4 GiB and past single precision: a sparse file of 5 GiB and a byte.
  File("tree/big", 0);
  fs::resize_file(base_ / "tree" / "big", (5ull << 30) + 1);
  fs::create_directories(base_ / "tree" / "empty folder");
  fs::create_symlink(base_ / "tree" / "f3", base_ / "tree" / "link to f3");
  fs::create_symlink(base_ / "tree" / "a", base_ / "tree" / "link to a");  // not followed
  std::vector<std::uint64_t> with_link = sizes;
  with_link.push_back(sizes[3]);
  with_link.push_back((5ull << 30) + 1);
  std::vector<std::uint64_t> own = {sizes[0], sizes[3], sizes[6], sizes[3], (5ull << 30) + 1};

  extra_env_ = {"TALLYGAP_DRIVE_E=" + (base_ / "tree").string()};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::uint64_t> files;
    std::uint64_t folders;
    std::string read_as;
  };
  std::vector<Case> cases = {
      {{(base_ / "tree").string()}, with_link, 4, "folder"},
      {{(base_ / "tree").string(), "--no-subdirs"}, own, 3, "folder"},
      {{"E:\\A"}, {sizes[1], sizes[4], sizes[7], sizes[2], sizes[5], sizes[8]}, 1, "dos"},
      {{(base_ / "tree" / "a" / "f7").string()}, {sizes[7]}, 0, "file"},
  };
  std::optional<test_support::FatImage> image;
  if (test_support::FatToolsAvailable()) {
    image.emplace(16, 16384, 4);
    image->MakeFolder("::/SUB");
    image->Put("::/ONE.TXT", std::string(3000, 'a'));
    image->Put("::/SUB/TWO.TXT", std::string(70001, 'b'));
    image->Put("::/SUB/EMPTY.TXT", "");
    cases.push_back({{image->path()}, {3000, 70001}, 1, "volume"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"--compare", "--format=json", "--fs", "fat,exfat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(SizesOf(run.out), Expected(c.files, 32u << 20)) << run.out;
    EXPECT_NE(run.out.find("\"read_as\": \"" + c.read_as + "\""), std::string::npos) << run.out;
    EXPECT_EQ(NumberAfter(run.out, "folders", 0), c.folders) << run.out;
  }
  EXPECT_TRUE(fs::is_empty(base_ / "c"));
}

// At every size Command Mode takes, its All files row, where its sums are exact.
TEST_F(CompareBinary, EqualsCommandModeAtEverySize) {
  for (const std::uint64_t size : {1u, 700u, 4096u, 9000u, 70000u, 0u}) {
    File("tree/s" + std::to_string(size), size);
  }
  File("tree/sub/x", 33000);
  extra_env_ = {"TALLYGAP_DRIVE_E=" + (base_ / "tree").string()};
  const Outcome json = Run({"--compare", "--format=json", "E:\\"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto sizes = SizesOf(json.out);
  const auto grouped = [](std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (auto at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
      digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
    return digits;
  };
  for (std::uint64_t c = 512; c <= 32768; c *= 2) {
    SCOPED_TRACE(c);
    const Outcome table = Run({"E:\\", "/" + std::to_string(c)});
    const std::string row = table.out.substr(table.out.rfind(" All files"));
    const Figures& f = sizes.at(c);
    std::istringstream words(row.substr(10));
    std::string allocated, wasted, percent, files;
    words >> allocated >> wasted >> percent >> files;
    EXPECT_EQ(allocated, grouped(f.allocated)) << row;
    EXPECT_EQ(wasted, grouped(f.wasted)) << row;
    EXPECT_EQ(files, std::to_string(f.short_files + f.long_files)) << row;
  }
}

// An image cut short (a download stopped half-way) is refused, not measured as one file;
// --as-file measures the file as it is.
TEST_F(CompareBinary, AnImageCutShortIsRefused) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "mkfs.fat or mtools missing";
  const test_support::FatImage image(16, 16384);
  const std::string cut = (base_ / "cut.img").string();
  fs::copy_file(image.path(), cut);
  fs::resize_file(cut, 8192u * 1024);
  const Outcome refused = Run({"--compare", cut});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tallygap: '" + cut +
                             "' holds a FAT volume cut short (truncated: the volume is larger "
                             "than the file; --as-file measures it as one file)\n");
  EXPECT_EQ(refused.out, "");
  const Outcome as_file = Run({"--compare", "--as-file", "--format=json", cut});
  EXPECT_EQ(as_file.status, 0) << as_file.err;
  EXPECT_EQ(NumberAfter(as_file.out, "file_bytes", 0), 8192u * 1024);
}

// The FAT image's own volume: its size, its cluster size, and Command Mode's row at that size.
TEST_F(CompareBinary, AVolumeIsPlannedForItsOwnSize) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "mkfs.fat or mtools missing";
  const test_support::FatImage image(16, 16384, 4);
  image.Put("::/A.TXT", std::string(5000, 'a'));
  const Outcome json = Run({"--compare", image.path(), "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(NumberAfter(json.out, "volume_bytes", 0), 16384u * 1024);
  EXPECT_EQ(NumberAfter(json.out, "actual_cluster", 0), 2048u);
  EXPECT_NE(json.out.find("\"actual_fs\": \"fat16\""), std::string::npos);
  const Outcome csv = Run({"--compare", "--format=csv", image.path()});
  EXPECT_NE(csv.out.find("\n2048,6144,1144,18.6,0,1,"), std::string::npos) << csv.out;
  // A --volume that names an image plans for the image's size.
  const Outcome planned =
      Run({"--compare", "--format=json", "--volume", image.path(), (base_ / "c").string()});
  EXPECT_EQ(NumberAfter(planned.out, "volume_bytes", 0), 16384u * 1024) << planned.err;
  extra_env_ = {"TALLYGAP_DRIVE_F=" + image.path()};
  const Outcome command_mode = Run({"F:\\", "/2048"});
  EXPECT_NE(command_mode.out.find(" All files                6,144            1,144      18.6"),
            std::string::npos)
      << command_mode.out;
}

TEST_F(CompareBinary, TheTextFitsEightyColumnsAndEndsWithTheChoice) {
  File("tree/a", 100000);
  File("tree/b/c", 3);
  const Outcome run =
      Run({"--compare", (base_ / "tree").string(), "--volume", "16G", "--top", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "Read as a folder: " + (base_ / "tree").string());
  EXPECT_NE(run.out.find("█"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nSuggested: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  mkfs.fat -F 32 -S 512 -s "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Folders whose own files waste most at "), std::string::npos) << run.out;
  for (const std::string& line : {std::string("Cluster"), std::string("  512 B")}) {
    EXPECT_NE(run.out.find("\n" + line), std::string::npos) << run.out;
  }
  std::size_t longest = 0;
  std::size_t columns = 0;
  for (const char ch : run.out) {
    if (ch == '\n') {
      longest = std::max(longest, columns);
      columns = 0;
    } else {
      columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
  }
  EXPECT_LE(longest, 80u) << run.out;
  // Without a UTF-8 locale the bars are "#".
  locale_ = "C";
  const Outcome ascii = Run({"--compare", (base_ / "tree").string(), "--volume", "16G"});
  EXPECT_EQ(ascii.out.find("█"), std::string::npos) << ascii.out;
  EXPECT_NE(ascii.out.find("#"), std::string::npos) << ascii.out;
}

// The ranking names folders by their own (long) names, relative to the target, most waste
// first, ties by name.
TEST_F(CompareBinary, TopNamesTheFoldersAsTheyAre) {
  File("tree/One Folder/Sub folder/a", 1);
  File("tree/One Folder/b", 1);
  File("tree/c", 4095);
  const Outcome run = Run(
      {"--compare", (base_ / "tree").string(), "--format=json", "--top", "3", "--cluster", "4K"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"top_cluster\": 4096,\n \"top\": [{\"folder\": \"One Folder\", "
                         "\"files\": 1, \"wasted\": 4095}, {\"folder\": \"One Folder/Sub folder\", "
                         "\"files\": 1, \"wasted\": 4095}, {\"folder\": \".\", \"files\": 1, "
                         "\"wasted\": 1}]}"),
            std::string::npos)
      << run.out;
}

// Names as the file system holds them: in the text quoted where they hold a control
// character (never raw on the terminal), in JSON exactly, a byte that is not UTF-8 as
// U+DC80 + byte.
TEST_F(CompareBinary, NamesShownQuotedAndCarriedExactly) {
  File("tree/日本/a", 1);
  File("tree/new\nline/b", 1);
  File("tree/esc\x1B[31m/c", 1);
  File("tree/\xFF/d", 1);
  const std::string tree = (base_ / "tree").string();
  const Outcome text = Run({"--compare", tree, "--top", "4", "--cluster", "4K"});
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* line :
       {"  日本\n", "  'new'$'\\n''line'\n", "  'esc'$'\\033''[31m'\n", "  $'\\377'\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
  }
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos) << text.out;
  const Outcome json = Run({"--compare", tree, "--format=json", "--top", "4", "--cluster", "4K"});
  for (const char* name : {"\"folder\": \"日本\"", "\"folder\": \"new\\u000aline\"",
                           "\"folder\": \"esc\\u001b[31m\"", "\"folder\": \"\\udcff\""}) {
    EXPECT_NE(json.out.find(name), std::string::npos) << name << "\n" << json.out;
  }
}

// What a format cannot hold keeps it from every size: FAT holds no file of 4 GiB or more,
// neither format two names that differ in case alone, nor a name with a control character.
// Each row says so, the status stays 0.
TEST_F(CompareBinary, WhatAFormatCannotHoldIsSaidAndCounted) {
  File("tree/big.mkv", 0);
  fs::resize_file(base_ / "tree" / "big.mkv", 5ull << 30);
  File("tree/photos/IMG_0001.JPG", 10);
  File("tree/photos/img_0001.jpg", 20);
  const std::string tree = (base_ / "tree").string();
  const Outcome json =
      Run({"--compare", tree, "--volume", "32GB", "--fs", "fat32,exfat", "--format=json"});
  ASSERT_EQ(json.status, 0) << json.err;
  for (const char* part :
       {"\"fat32\": {\"clusters\": ",
        "\"fits\": false, \"why_not\": [{\"reason\": \"file_size\", "
        "\"count\": 1, \"examples\": [\"big.mkv\"]}, {\"reason\": \"same_names\", \"count\": 1, "
        "\"examples\": [[\"photos/",  // the pair in the folder's order
        "\"most_free\": null", "\"suggested\": null"}) {
    EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
  }
  EXPECT_EQ(json.out.find("\"free_bytes\""), std::string::npos) << json.out;
  fs::remove(base_ / "tree" / "photos" / "img_0001.jpg");
  const Outcome text = Run({"--compare", tree, "--volume", "32GB", "--fs", "fat,exfat"});
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* part :
       {"FAT32   ", "does not fit: a file over 4 GiB\n",
        "\nFAT32 cannot hold 1 file of 4 GiB or more",  // FAT16 has no line on 32 GB
        "\nSuggested: 32 KiB clusters on exFAT", "\n  mkfs.exfat -c 32K DEVICE\n"}) {
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  }
}

// FAT16's fixed root holds 512 entries up to 16 KiB here: 300 long names at the top of the
// target take 900, so those sizes do not hold the files, though there is room.
TEST_F(CompareBinary, ARootBeyondItsEntriesDoesNotFit) {
  for (int i = 0; i < 300; ++i) File("tree/A long file name " + std::to_string(i) + ".txt", 1);
  const std::string tree = (base_ / "tree").string();
  const Outcome json =
      Run({"--compare", tree, "--volume", "256M", "--fs", "fat16", "--format=json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"fits\": false, \"why_not\": [{\"reason\": \"root_entries\", "
                          "\"count\": 900, \"limit\": 512}]}"),
            std::string::npos)
      << json.out;
  const Outcome text = Run({"--compare", tree, "--volume", "256M", "--fs", "fat16"});
  EXPECT_NE(text.out.find("  does not fit: root too full\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nFAT16: the root holds 512 entries, and the names at the top of "
                          "the target need\n  900 (a long name takes several).\n"),
            std::string::npos)
      << text.out;
}

// Every refusal: one line naming the fault, the hint for usage errors, nothing on stdout.
TEST_F(CompareBinary, RefusalsSayOneLineWithTheirStatus) {
  File("tree/a", 10);
  const std::string tree = (base_ / "tree").string();
  const std::string hint = "Try 'tallygap --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"--compare", tree, "x"}, 2, "tallygap: extra operand 'x'\n" + hint},
      {{"--compare"}, 2, "tallygap: missing TARGET\n" + hint},
      {{"--compare", "--frob", tree}, 2, "tallygap: unrecognized option '--frob'\n" + hint},
      {{"--compare", tree, "--volume"},
       2,
       "tallygap: option '--volume' requires an argument\n" + hint},
      {{"--compare", tree, "--volume=4X"}, 2, "tallygap: invalid volume size '4X'\n" + hint},
      {{"--compare", tree, "--cluster", "4K"},
       2,
       "tallygap: '--cluster' goes with '--top'\n" + hint},
      {{"--compare", tree, "--top", "3", "--format=csv"},
       2,
       "tallygap: '--top' goes with --format text or json, not csv\n" + hint},
      {{"--compare", tree, "--top", "2", "--cluster", "3000"},
       2,
       "tallygap: invalid cluster size '3000' (512 bytes to 32M, a power of two)\n" + hint},
      {{"--compare", tree, "--fs", "ntfs"},
       2,
       "tallygap: invalid argument 'ntfs' for '--fs' (a comma list of fat12, fat16, fat32, "
       "exfat, fat)\n" +
           hint},
      {{"--volume", "4G", tree}, 2, "tallygap: this option needs --compare: '--volume'\n" + hint},
      {{"--compare", tree + "/missing"},
       1,
       "tallygap: cannot access '" + tree + "/missing': No such file or directory\n"},
      {{"--compare", "Q:\\"},
       1,
       "tallygap: cannot access 'Q:\\': No such file or directory (nor is Q: a drive: "
       "TALLYGAP_DRIVE_Q maps one)\n"},
      {{"--compare", tree, "--bytes=1"},
       2,
       "tallygap: option '--bytes' doesn't allow an argument\n" + hint},
      {{"--compare", tree, "--volume", "4Gb"}, 2, "tallygap: invalid volume size '4Gb'\n" + hint},
      {{"--compare", "C:\\NOPE"}, 1, "tallygap: no file or folder C:\\NOPE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // A drive mapping refused at the start names the program too.
  extra_env_ = {"TALLYGAP_DRIVE_E=" + (base_ / "missing").string()};
  const Outcome unmapped = Run({"--compare", tree});
  EXPECT_EQ(unmapped.status, 1);
  EXPECT_EQ(unmapped.err, "tallygap: TALLYGAP_DRIVE_E names a folder that does not exist: " +
                              (base_ / "missing").string() + "\n");
  extra_env_.clear();
  const Outcome help = Run({"--compare", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, help.out.find('\n')),
            "Usage: tallygap --compare [OPTION]... TARGET");
}

// On a terminal the count while the walk runs goes to standard error and is erased at the
// end: the result starts at the start of its row.
TEST_F(CompareBinary, TheProgressLineIsErasedOnATerminal) {
  if (!test_support::Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  for (int i = 0; i < 3000; ++i) File("tree/f" + std::to_string(i), 1);
  test_support::Tmux tmux((base_ / "tmux").string());
  tmux.Command({"new-session", "-d", "-x", "80", "-y", "25", "-s", "compare",
                "env TERM=xterm-256color LC_ALL=C.UTF-8 TALLYGAP_DRIVE_C=" +
                    (base_ / "c").string() + " " TALLYGAP_BINARY_DIR "/tallygap --compare " +
                    (base_ / "tree").string() + "; echo status=$?; sleep 30"});
  ASSERT_TRUE(tmux.WaitForText("status=0")) << tmux.Screen();
  const std::vector<std::string> rows = tmux.Rows();
  EXPECT_EQ(rows[0], "Read as a folder: " + (base_ / "tree").string()) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Reading:"), std::string::npos) << tmux.Screen();
}

// An exFAT image is read as a volume: its files, its own size, its cluster size and format
// marked; --as-file still measures it as one file.
TEST_F(CompareBinary, AnExfatVolumeIsReadAsAVolume) {
  test_support::CraftedExfat crafted;  // 64 clusters of 4 KiB
  crafted.File(test_support::CraftedExfat::kRoot, "photo.jpg", 10000);
  const std::uint32_t dcim = crafted.Folder(test_support::CraftedExfat::kRoot, "DCIM");
  crafted.File(dcim, "clip.mov", 70000, false);
  test_support::TempTree images("compare-exfat");
  const std::string image = crafted.Write(images);
  const Outcome run = Run({"--compare", "--format=json", image});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"read_as\": \"volume\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"actual_fs\": \"exfat\""), std::string::npos) << run.out;
  EXPECT_EQ(NumberAfter(run.out, "actual_cluster", 0), 4096u);
  EXPECT_EQ(NumberAfter(run.out, "files", 0), 2u);
  EXPECT_EQ(NumberAfter(run.out, "file_bytes", 0), 80000u);
  EXPECT_EQ(NumberAfter(run.out, "volume_bytes", 0), (24u + 8 + 64 * 8) * 512);
  const Outcome text = Run({"--compare", image});
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "Read as an exFAT volume: " + image);
  const Outcome as_file = Run({"--compare", "--as-file", "--format=json", image});
  EXPECT_EQ(as_file.status, 0);
  EXPECT_EQ(NumberAfter(as_file.out, "file_bytes", 0), (24u + 8 + 64 * 8) * 512);
  ASSERT_EQ(truncate(image.c_str(), 100000), 0);
  const Outcome cut = Run({"--compare", image});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "tallygap: '" + image +
                         "' holds an exFAT volume cut short (truncated: the volume is larger than "
                         "the file; --as-file measures it as one file)\n");
}

// An exFAT image that cannot be read (both boot regions damaged, a damaged up-case table) is
// refused with the cause, not measured as one file as if it held no volume; --as-file does.
TEST_F(CompareBinary, ADamagedExfatVolumeIsRefusedWithItsCause) {
  test_support::TempTree images("compare-exfat-damaged");
  const struct {
    const char* name;
    std::function<void(test_support::CraftedExfat&)> damage;
    std::string why;
  } cases[] = {
      {"both boot regions",
       [](test_support::CraftedExfat& v) {
         v.Seal();
         v.bytes[201] ^= 1;
         v.bytes[12 * 512 + 201] ^= 1;
       },
       "the boot region's checksum does not match"},
      {"the up-case table",
       [](test_support::CraftedExfat& v) { v.bytes[v.ClusterOffset(3) + 2 * 'a'] = 'a'; },
       "the up-case table is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::CraftedExfat crafted;
    crafted.File(test_support::CraftedExfat::kRoot, "photo.jpg", 10000);
    const std::string image = crafted.Write(images, std::string(c.name) + ".img");
    c.damage(crafted);
    // Written again as it stands, unsealed, at the volume's size.
    const std::uint64_t size = fs::file_size(image);
    images.Put(std::string(c.name) + ".img", crafted.bytes);
    ASSERT_EQ(truncate(image.c_str(), static_cast<off_t>(size)), 0);
    const Outcome refused = Run({"--compare", image});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tallygap: '" + image + "' holds an exFAT volume that cannot be read (" +
                               c.why + "; --as-file measures it as one file)\n");
    EXPECT_EQ(refused.out, "");
    const Outcome as_file = Run({"--compare", "--as-file", "--format=json", image});
    EXPECT_EQ(as_file.status, 0) << as_file.err;
    EXPECT_EQ(NumberAfter(as_file.out, "file_bytes", 0), size);
  }
}

// A folder that cannot be read is named by its Linux path, as du names it, left out and
// counted; the status is 1.
TEST_F(CompareBinary, AFolderLeftOutGivesStatusOne) {
  File("tree/a", 10);
  File("tree/secret/b", 20);
  chmod((base_ / "tree" / "secret").c_str(), 0);
  chmod((base_ / "c").c_str(), 0777);
  const std::string copy = (base_ / "tallygap").string();
  fs::copy_file(TALLYGAP_BINARY_DIR "/tallygap", copy);
  chmod(copy.c_str(), 0755);
  const Outcome run =
      Run({"--compare", "--format=json", (base_ / "tree").string()}, copy, geteuid() == 0);
  chmod((base_ / "tree" / "secret").c_str(), 0755);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "tallygap: cannot read directory '" + (base_ / "tree" / "secret").string() +
                         "': Permission denied\n");
  EXPECT_EQ(NumberAfter(run.out, "folders_left_out", 0), 1u) << run.out;
  EXPECT_EQ(NumberAfter(run.out, "files", 0), 1u) << run.out;
}

// With another run holding C: (its lock taken), a comparison neither waits for it nor writes
// there, C: itself as the target too.
TEST_F(CompareBinary, WaitsForNoRunHoldingTheDrive) {
  File("tree/a", 10);
  File("c/own", 20);
  const int fd = open((base_ / "c").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  for (const std::string& target : {(base_ / "tree").string(), std::string("C:\\")}) {
    SCOPED_TRACE(target);
    const Outcome run = Run({"--compare", "--format=json", target});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(NumberAfter(run.out, "files", 0), 1u) << run.out;
  }
  close(fd);
  EXPECT_EQ(std::distance(fs::directory_iterator(base_ / "c"), fs::directory_iterator()), 1);
}

// The free JSON gives for a format at a size: the row's, the format's object in it.
std::uint64_t FreeBytesAt(const std::string& json, const std::string& fs, std::uint64_t cluster) {
  const std::size_t row = json.find("{\"cluster\": " + std::to_string(cluster) + ", \"allocated\"");
  if (row == std::string::npos) return ~std::uint64_t{0};
  return NumberAfter(json, "free_bytes", json.find("\"" + fs + "\": {", row));
}

// The free space the comparison predicts for a fresh image is what the tools show once the
// tree is copied in: mdir after mcopy -s for FAT, dump.exfat after a copy through exfat-fuse.
// The filled image read as the target is predicted the same at its own size and format: its
// size taken from the volume, its folders counted from the names its reader gives (short
// names in the case their flags hold, long names as stored). No label: the command the
// comparison gives makes none.
TEST_F(CompareBinary, PredictsTheFreeSpaceTheToolsShowAfterTheCopy) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  const std::string tree = (base_ / "tree").string();
  test_support::MakeNamesTree(tree);
  const std::string exfat_missing =
      !test_support::HaveTool("mkfs.exfat") || !test_support::HaveTool("dump.exfat")
          ? "exfatprogs is not installed"
          : test_support::ExfatMount::Unavailable();
  const struct {
    const char* fs;
    std::uint64_t bytes;
    std::uint64_t cluster;
    const char* mkfs;
  } cases[] = {
      {"fat12", 12000000, 4096, "mkfs.fat -F 12 -S 512 -s 8"},  // a size of no whole track
      {"fat16", 100u << 20, 2048, "mkfs.fat -F 16 -S 512 -s 4"},
      {"fat16", 104870000, 2048, "mkfs.fat -F 16 -S 512 -s 4"},
      {"fat32", 64u << 20, 512, "mkfs.fat -F 32 -S 512 -s 1"},
      {"fat32", 300000000, 4096, "mkfs.fat -F 32 -S 512 -s 8"},
      {"exfat", 64u << 20, 4096, "mkfs.exfat -c 4K"},
      {"exfat", 64000000, 4096, "mkfs.exfat -c 4K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fs) + " " + std::to_string(c.bytes));
    const bool exfat = std::string(c.fs) == "exfat";
    if (exfat && !exfat_missing.empty()) {
      std::cout << "[ SKIPPED  ] the exFAT copy: " << exfat_missing << "\n";
      continue;
    }
    const std::string image = (base_ / (std::string(c.fs) + ".img")).string();
    int status = 0;
    test_support::Shell("rm -f " + image + " && truncate -s " + std::to_string(c.bytes) + " " +
                            image + " && " + test_support::kWithSbin + c.mkfs + " " + image +
                            " >/dev/null 2>&1",
                        &status);
    ASSERT_EQ(status, 0);
    const Outcome run =
        Run({"--compare", tree, "--volume", image, "--fs", c.fs, "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::uint64_t predicted = FreeBytesAt(run.out, c.fs, c.cluster);
    std::optional<std::uint64_t> shown;
    if (exfat) {
      {
        test_support::ExfatMount mount(image);
        ASSERT_FALSE(mount.path().empty());
        test_support::Shell("cp -r " + test_support::ShellQuoted(tree) + "/. " +
                                test_support::ShellQuoted(mount.path()),
                            &status);
        ASSERT_EQ(status, 0);
      }
      if (const auto free = test_support::ExfatFreeClusters(image)) shown = *free * c.cluster;
    } else {
      const std::string copied = test_support::McopyInto(image, tree, &status);
      ASSERT_EQ(status, 0) << copied;
      shown = test_support::MdirFreeBytes(image);
    }
    EXPECT_EQ(shown, predicted) << run.out;
    const Outcome filled = Run({"--compare", image, "--fs", c.fs, "--format", "json"});
    ASSERT_EQ(filled.status, 0) << filled.err;
    EXPECT_NE(filled.out.find("\"read_as\": \"volume\""), std::string::npos) << filled.out;
    EXPECT_NE(filled.out.find("\"actual_fs\": \"" + std::string(c.fs) + "\""), std::string::npos);
    EXPECT_EQ(NumberAfter(filled.out, "actual_cluster", 0), c.cluster);
    EXPECT_EQ(shown, FreeBytesAt(filled.out, c.fs, c.cluster)) << filled.out;
  }
}

}  // namespace
