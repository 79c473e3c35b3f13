// The text form whole, for a few small comparisons: the marks and the suggestion, the formats
// that do not hold the files and why, a bar cut short, and a run with no volume to plan for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/comparison.h"
#include "compare/folder_space.h"
#include "compare/forms.h"

namespace compare {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

Walked WalkOf(const std::vector<std::uint64_t>& sizes, std::uint64_t folders) {
  Walked walked;
  for (const std::uint64_t size : sizes) walked.sums.Add(size);
  walked.folders = folders;
  return walked;
}

std::vector<std::uint64_t> Spread(std::uint64_t count, std::uint64_t step) {
  std::vector<std::uint64_t> sizes;
  for (std::uint64_t i = 1; i <= count; ++i) sizes.push_back(i * step);
  return sizes;
}

std::size_t LongestLine(const std::string& text) {
  std::size_t longest = 0, columns = 0;
  for (const char ch : text) {
    if (ch == '\n') {
      longest = std::max(longest, columns);
      columns = 0;
    } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
      ++columns;
    }
  }
  return longest;
}

void ExpectText(const Comparison& c, const TextStyle& style, const std::string& expected) {
  const std::string text = TextForm(c, style);
  EXPECT_EQ(text, expected.substr(1)) << text;
  EXPECT_LE(LongestLine(text), 80u);
}

// A card of 256 MiB: FAT32 where the cluster count allows it, FAT16 above; the actual size,
// the defaults (mkfs.fat's for both, DOS's for FAT16), the most free, a count near a FAT
// type's edge, NT only; the default kept where the most free leaves less than 1 % more.
TEST(TextForm, TheMarksAndTheDefaultKept) {
  Request r;
  r.target = "/media/u/CARD";
  r.volume_bytes = 256 * kMiB;
  r.volume_from_path = "/dev/sdb1";
  r.actual_cluster = 16384;
  r.actual_fs = FileSystem::kFat16;
  const Comparison c = Compare(r, WalkOf(Spread(1000, 300), 40));
  ExpectText(c, {.unicode = true}, R"(
Read as a folder: /media/u/CARD
1,000 files, 143 MiB, 40 folders below it.
Volume: 256 MiB (/dev/sdb1). Formatted with 16 KiB clusters (FAT16).

Cluster    Wasted     %  Cost          Format  Overhead      Free  Marks
  512 B   248 KiB   0.2  █▍            FAT32   3.97 MiB   109 MiB  default
  1 KiB   498 KiB   0.3  ▉             FAT32   2.04 MiB   110 MiB
  2 KiB  0.98 MiB   0.7  ▊             FAT32   1.09 MiB   111 MiB  most free
  4 KiB  1.96 MiB   1.3  ▊             FAT16    436 KiB   110 MiB  default
  8 KiB  3.93 MiB   2.7  █▌            FAT16    472 KiB   108 MiB  DOS default
 16 KiB  7.90 MiB   5.2  ██▉           FAT16    736 KiB   104 MiB  actual
 32 KiB  15.8 MiB  10.0  █████▊        FAT16   1.38 MiB  95.6 MiB
 64 KiB  32.9 MiB  18.7  ████████████  FAT16   2.75 MiB  77.1 MiB  edge, NT only
Cost: wasted + overhead (the format's own structures and the folders).
default: the size mkfs.fat picks for this volume; DOS default: the size DOS's
FORMAT gives FAT16 here; edge: a cluster count some firmware reads as the other
FAT type; NT only: read by Windows NT alone.

Suggested: 4 KiB clusters on FAT16, mkfs.fat's default. 2 KiB on FAT32 leaves
most free, but only 322 KiB (0.1 % of the volume) more: within 1 %, not worth
smaller clusters (a larger FAT, more and shorter writes).
Formatting erases everything on the volume. To format it so, with DEVICE its
device (lsblk lists them):
  mkfs.fat -F 16 -S 512 -s 8 DEVICE
)");
  ExpectText(c, {.exact_bytes = true}, R"(
Read as a folder: /media/u/CARD
1,000 files, 150,150,000 bytes, 40 folders below it.
Volume: 268,435,456 bytes (/dev/sdb1). Formatted with 16 KiB clusters (FAT16).

Cluster      Wasted     %  Cost    Format   Overhead         Free  Marks
  512 B     254,096   0.2  #       FAT32   4,167,168  113,864,192  default
  1 KiB     510,096   0.3          FAT32   2,141,184  115,634,176
  2 KiB   1,025,168   0.7          FAT32   1,144,832  116,115,456  most free
  4 KiB   2,053,264   1.3          FAT16     446,464  115,785,728  default
  8 KiB   4,121,744   2.7  #       FAT16     483,328  113,680,384  DOS default
 16 KiB   8,283,280   5.2  ##      FAT16     753,664  109,248,512  actual
 32 KiB  16,606,352  10.0  ###     FAT16   1,441,792  100,237,312
 64 KiB  34,530,448  18.7  ######  FAT16   2,883,584   80,871,424  edge, NT only
Cost: wasted + overhead (the format's own structures and the folders).
default: the size mkfs.fat picks for this volume; DOS default: the size DOS's
FORMAT gives FAT16 here; edge: a cluster count some firmware reads as the other
FAT type; NT only: read by Windows NT alone.

Suggested: 4 KiB clusters on FAT16, mkfs.fat's default. 2 KiB on FAT32 leaves
most free, but only 329,728 bytes (0.1 % of the volume) more: within 1 %, not
worth smaller clusters (a larger FAT, more and shorter writes).
Formatting erases everything on the volume. To format it so, with DEVICE its
device (lsblk lists them):
  mkfs.fat -F 16 -S 512 -s 8 DEVICE
)");
}

// 2,000 long names at the root of 36 MiB: FAT16's root cannot hold them, FAT32's default
// holds them and leaves most free. Every line keeps its marks, within 80 columns.
TEST(TextForm, EachLineKeepsItsMarks) {
  Request r;
  r.target = "/srv/notes";
  r.volume_bytes = 36 * kMiB;
  Walked w = WalkOf(std::vector<std::uint64_t>(2000, 10), 0);
  FolderSpace space(r.formats, "");
  space.Folder("");
  for (int i = 0; i < 2000; ++i) {
    space.Entry({.name = "a rather long file name " + std::to_string(i) + ".txt", .size = 10});
  }
  space.Finish();
  w.folder_space = std::move(space);
  ExpectText(Compare(r, w), {.unicode = true}, R"(
Read as a folder: /srv/notes
2,000 files, 19.5 KiB, 0 folders below it.
Volume: 36.0 MiB.

Cluster    Wasted      %  Format  Overhead      Free  Marks
  512 B   980 KiB   98.0  FAT32    833 KiB  34.2 MiB  default, most free
  1 KiB  1.93 MiB   99.0  FAT16    161 KiB  does not fit: root too full
  2 KiB  3.89 MiB   99.5  FAT16   90.0 KiB  does not fit: root too full  default
  4 KiB  7.79 MiB   99.8  FAT16   60.0 KiB  does not fit: root too full
  8 KiB  15.6 MiB   99.9  FAT16   56.0 KiB  does not fit: root too full
 16 KiB  31.2 MiB   99.9  -
 32 KiB  62.5 MiB  100.0  -
 64 KiB   125 MiB  100.0  -
Overhead: the format's own structures and the folders.
default: the size mkfs.fat picks for this volume.

FAT16: the root holds 512 entries, and the names at the top of the target need
  8,000 (a long name takes several).

Suggested: 512 B clusters on FAT32, mkfs.fat's default, which also leaves most
free.
Formatting erases everything on the volume. To format it so, with DEVICE its
device (lsblk lists them):
  mkfs.fat -F 32 -S 512 -s 1 DEVICE
)");
}

// A file of 5 GiB: no FAT row holds it, the line says so where the free figure stands and
// a note names the file; exFAT's default is suggested, with the command for the device.
TEST(TextForm, WhatAFormatCannotHold) {
  Request r;
  r.target = "/home/u/Videos";
  r.volume_bytes = 32000000000;
  r.device = "/dev/sdc1";
  r.volume_from = "the size of";
  r.volume_from_path = "/dev/sdc1";
  r.formats = {FileSystem::kFat16, FileSystem::kFat32, FileSystem::kExfat};
  Walked w = WalkOf(Spread(400, 50000), 20);
  w.sums.Add(5 * kGiB);
  w.names.large_files = {1, {"2024/holiday.mkv"}};
  ExpectText(Compare(r, w), {.unicode = true}, R"(
Read as a folder: /home/u/Videos
401 files, 8.73 GiB, 20 folders below it.
Volume: 29.8 GiB (the size of /dev/sdc1).

Cluster    Wasted     %  Cost  Format  Overhead      Free  Marks
  512 B  96.4 KiB   0.0  ▎     FAT32    470 MiB  does not fit: a file over 4 GiB
                         ▏     exFAT    247 MiB  20.8 GiB
  1 KiB   196 KiB   0.0  ▏     FAT32    237 MiB  does not fit: a file over 4 GiB
                               exFAT    125 MiB  20.9 GiB
  2 KiB   396 KiB   0.0        FAT32    119 MiB  does not fit: a file over 4 GiB
                               exFAT   62.9 MiB  21.0 GiB
  4 KiB   800 KiB   0.0        FAT32   59.6 MiB  does not fit: a file over 4 GiB
                               exFAT   32.0 MiB  21.0 GiB
  8 KiB  1.58 MiB   0.0        FAT32   30.0 MiB  does not fit: a file over 4 GiB
                               exFAT   16.6 MiB  21.0 GiB
 16 KiB  3.16 MiB   0.0        FAT32   15.3 MiB  does not fit: a file over 4 GiB
                                                 default
                               exFAT   9.58 MiB  21.1 GiB
 32 KiB  6.27 MiB   0.1        FAT32   8.20 MiB  does not fit: a file over 4 GiB
                               exFAT   5.83 MiB  21.1 GiB  default, most free
 64 KiB  12.5 MiB   0.1        FAT32   5.14 MiB  does not fit: a file over 4 GiB
                               exFAT   4.45 MiB  21.1 GiB
128 KiB  25.0 MiB   0.3        exFAT   4.95 MiB  21.0 GiB
256 KiB  50.0 MiB   0.6        exFAT   7.83 MiB  21.0 GiB
512 KiB   100 MiB   1.1        exFAT   13.6 MiB  21.0 GiB
  1 MiB   205 MiB   2.2  ▏     exFAT   25.6 MiB  20.8 GiB
  2 MiB   414 MiB   4.4  ▎     exFAT   49.6 MiB  20.6 GiB
  4 MiB   832 MiB   8.5  ▍     exFAT   97.6 MiB  20.2 GiB
  8 MiB  1.72 GiB  16.4  ▊     exFAT    198 MiB  19.2 GiB
 16 MiB  3.53 GiB  28.8  █▋    exFAT    390 MiB  17.2 GiB
 32 MiB  8.77 GiB  50.1  ████  exFAT    790 MiB  11.5 GiB
Cost: wasted + overhead (the format's own structures and the folders).
default: the size mkfs.fat (mkfs.exfat on exFAT) picks for this volume.

FAT32 cannot hold 1 file of 4 GiB or more (4,294,967,295 bytes at most):
  2024/holiday.mkv.

Suggested: 32 KiB clusters on exFAT, mkfs.exfat's default, which also leaves
most free.
Formatting erases everything on /dev/sdc1. To format it so:
  mkfs.exfat -c 32K /dev/sdc1
)");
}

// exFAT on 1 GiB: the default 2.9 % behind the most free gives way to the largest size
// within 1 % of it; the sizes whose waste passes the volume have their bars cut.
TEST(TextForm, AnotherSizeSuggestedAndBarsCutShort) {
  Request r;
  r.target = "/srv/photos";
  r.volume_bytes = kGiB;
  r.formats = {FileSystem::kExfat};
  ExpectText(Compare(r, WalkOf(Spread(2000, 300), 40)), {.unicode = true}, R"(
Read as a folder: /srv/photos
2,000 files, 572 MiB, 40 folders below it.
Volume: 1.00 GiB.

Cluster    Wasted     %  Cost     Format  Overhead     Free  Marks
  512 B   496 KiB   0.1  ▎        exFAT   9.27 MiB  442 MiB
  1 KiB   997 KiB   0.2  ▏        exFAT   5.17 MiB  445 MiB
  2 KiB  1.95 MiB   0.3  ▏        exFAT   3.15 MiB  446 MiB  most free
  4 KiB  3.91 MiB   0.7  ▏        exFAT   2.20 MiB  445 MiB
  8 KiB  7.83 MiB   1.3  ▎        exFAT   2.34 MiB  441 MiB
 16 KiB  15.7 MiB   2.7  ▌        exFAT   2.67 MiB  433 MiB
 32 KiB  31.6 MiB   5.2  ▉        exFAT   3.34 MiB  417 MiB  default
 64 KiB  63.4 MiB  10.0  █▋       exFAT   4.69 MiB  383 MiB
128 KiB   132 MiB  18.7  ███▍     exFAT   7.38 MiB  312 MiB
256 KiB   273 MiB  32.2  ███████  exFAT   12.8 MiB  166 MiB
512 KiB   554 MiB  49.2  ██████>  exFAT   23.5 MiB  does not fit: short 126 MiB
  1 MiB  1.39 GiB  71.4  ██████>  exFAT   45.0 MiB  does not fit: short 1.00 GiB
  2 MiB  3.35 GiB  85.7  ██████>  exFAT   90.0 MiB  does not fit: short 2.99 GiB
  4 MiB  7.25 GiB  92.8  ██████>  exFAT    180 MiB  does not fit: short 6.99 GiB
  8 MiB  15.1 GiB  96.4  ██████>  exFAT    360 MiB  does not fit: short 15.0 GiB
 16 MiB  30.7 GiB  98.2  ██████>  exFAT    720 MiB  does not fit: short 31.0 GiB
 32 MiB  61.9 GiB  99.1  ██████>  exFAT   1.41 GiB  does not fit: short 62.9 GiB
Cost: wasted + overhead (the format's own structures and the folders); a bar
ending in > is cut short.
default: the size mkfs.exfat picks for this volume.

Suggested: 8 KiB clusters on exFAT, the largest size within 1 % of the most free
(2 KiB). 32 KiB, mkfs.exfat's default, leaves 29.8 MiB (2.9 % of the volume)
less.
Formatting erases everything on the volume. To format it so, with DEVICE its
device (lsblk lists them):
  mkfs.exfat -c 8K DEVICE
)");
}

// More files than the volume holds: no suggestion, the closing line says how near a format
// comes; "-" where no format can be made with the size.
TEST(TextForm, NothingFits) {
  Request r;
  r.target = "/srv/big";
  r.volume_bytes = 20 * kMiB;
  ExpectText(Compare(r, WalkOf(Spread(30, 70000), 3)), {}, R"(
Read as a folder: /srv/big
30 files, 31.0 MiB, 3 folders below it.
Volume: 20.0 MiB.

Cluster    Wasted    %  Format  Overhead  Free  Marks
  512 B  7.39 KiB  0.0  FAT16    177 KiB  does not fit: short 11.2 MiB
  1 KiB  14.9 KiB  0.0  FAT16    100 KiB  does not fit: short 11.2 MiB
  2 KiB  30.9 KiB  0.1  FAT16   64.0 KiB  does not fit: short 11.1 MiB  default
  4 KiB  60.9 KiB  0.2  FAT16   56.0 KiB  does not fit: short 11.2 MiB
  8 KiB   117 KiB  0.4  -
 16 KiB   229 KiB  0.7  -
 32 KiB   469 KiB  1.5  -
 64 KiB   981 KiB  3.0  -
Overhead: the format's own structures and the folders.
default: the size mkfs.fat picks for this volume.

The files fit no size of the formats listed: FAT16, 11.1 MiB short at best
(2 KiB).
)");
}

// Nothing fits only for two names alike but for case: the closing line says so, and what the
// rule would suggest once they are changed follows, worded as such, with its command.
TEST(TextForm, TheSuggestionOnceTheNamesAreChanged) {
  Request r;
  r.target = "/srv/site";
  r.volume_bytes = 2 * kGiB;
  r.formats = {FileSystem::kFat32};
  Walked w = WalkOf(Spread(1000, 3000), 40);
  w.names.same_names = 1;
  w.names.same_pairs = {{"html/index.html", "html/Index.html"}};
  ExpectText(Compare(r, w), {}, R"(
Read as a folder: /srv/site
1,000 files, 1.40 GiB, 40 folders below it.
Volume: 2.00 GiB.

Cluster    Wasted    %  Format  Overhead  Free  Marks
  512 B   246 KiB  0.0  FAT32   31.6 MiB  does not fit: a name clash
  1 KiB   495 KiB  0.0  FAT32   15.9 MiB  does not fit: a name clash
  2 KiB   995 KiB  0.1  FAT32   8.08 MiB  does not fit: a name clash
  4 KiB  1.95 MiB  0.1  FAT32   4.18 MiB  does not fit: a name clash  default
  8 KiB  3.91 MiB  0.3  FAT32   2.34 MiB  does not fit: a name clash
 16 KiB  7.87 MiB  0.5  FAT32   1.67 MiB  does not fit: a name clash
 32 KiB  15.7 MiB  1.1  -
 64 KiB  31.4 MiB  2.1  -
Overhead: the format's own structures and the folders.
default: the size mkfs.fat picks for this volume.

FAT32 would lose 1 name, as FAT and exFAT compare names without case:
  html/index.html and html/Index.html.

The files fit no size of the formats listed: FAT32, a name clash.
Once the names above are changed, the suggestion would be 4 KiB clusters on
FAT32, mkfs.fat's default, which also leaves most free.
Formatting erases everything on the volume. To format it so then, with DEVICE
its device (lsblk lists them):
  mkfs.fat -F 32 -S 512 -s 8 DEVICE
)");
}

// No volume: the waste alone, the actual size and NT only; what no size of FAT holds, the
// names shown quoted where they hold a control character.
TEST(TextForm, NoVolumeAndNamesShownQuoted) {
  Request r;
  r.target = "E:\\DATA";
  r.read_as = ReadAs::kDos;
  r.actual_cluster = 16384;
  r.actual_fs = FileSystem::kFat16;
  Walked w = WalkOf(Spread(50, 1000), 4);
  w.names.bad_names = {3, {"notes/a:b", "new\nline", "caf\xE9"}};
  w.names.same_names = 1;
  w.names.same_pairs = {{"IMG_0001.JPG", "img_0001.jpg"}};
  ExpectText(Compare(r, w), {}, R"(
Read as a DOS target: E:\DATA
50 files, 1.22 MiB, 4 folders below it.
No volume to plan for: --volume SIZE (or a device or an image) shows the
formats. Formatted with 16 KiB clusters (FAT16).

Cluster    Wasted     %  Cost                      Marks
  512 B  11.4 KiB   0.9
  1 KiB  21.9 KiB   1.7
  2 KiB  46.9 KiB   3.6  #
  4 KiB  98.9 KiB   7.4  #
  8 KiB   203 KiB  14.0  ###
 16 KiB   403 KiB  24.4  #####                     actual
 32 KiB   931 KiB  42.8  ###########
 64 KiB  1.91 MiB  61.1  ########################  NT only
Cost: the bytes wasted.
NT only: read by Windows NT alone.

FAT16 and FAT32 cannot hold 3 names (a control character, one of
  " * / : < > ? \ |, a byte that is not UTF-8, more than 255 UTF-16 units, or a
  last dot or blank): notes/a:b, 'new'$'\n''line', 'caf'$'\351'.
FAT16 and FAT32 would lose 1 name, as FAT and exFAT compare names without case:
  IMG_0001.JPG and img_0001.jpg.
)");
}

// The image a volume's size is taken from is quoted as a name is, not the phrase before it.
TEST(TextForm, TheVolumesImageShownQuoted) {
  Request r;
  r.target = "/srv/site";
  r.volume_bytes = kGiB;
  r.volume_from = "the size of";
  r.volume_from_path = "card\x1B[2J.img";
  const std::string text = TextForm(Compare(r, WalkOf(Spread(10, 300), 0)), {});
  EXPECT_NE(text.find("\nVolume: 1.00 GiB (the size of 'card'$'\\033''[2J.img').\n"),
            std::string::npos)
      << text;
}

// A FAT16 card whose files FAT32 holds with more room: the suggestion says how to keep to
// FAT16, and names the image in its command.
TEST(TextForm, AnotherFormatSuggestedSaysHowToKeepTheVolumes) {
  Request r;
  r.target = "cf16.img";
  r.read_as = ReadAs::kVolume;
  r.device = "cf16.img";
  r.volume_bytes = 400 * kMiB;
  r.actual_cluster = 8192;
  r.actual_fs = FileSystem::kFat16;
  const std::string text = TextForm(Compare(r, WalkOf(Spread(5000, 20), 300)), {});
  EXPECT_NE(text.find("\nSuggested: 2 KiB clusters on FAT32, "), std::string::npos) << text;
  EXPECT_NE(text.find("\nIt is FAT16 now: --fs fat16 keeps to FAT16.\nFormatting erases "
                      "everything on cf16.img. To format it so:\n  mkfs.fat -F 32 -S 512 -s 4 "
                      "cf16.img\n"),
            std::string::npos)
      << text;
  r.formats = {FileSystem::kFat32};  // a format not listed is not offered, but named
  const std::string fat32 = TextForm(Compare(r, WalkOf(Spread(5000, 20), 300)), {});
  EXPECT_EQ(fat32.find("It is FAT16"), std::string::npos) << fat32;
  EXPECT_NE(fat32.find("Formatted with 8 KiB clusters (FAT16, not listed:\n--fs fat32,fat16 "
                       "adds it).\n"),
            std::string::npos)
      << fat32;
}

// Wide characters take two columns: the volume line breaks where a terminal of 80 would.
TEST(TextForm, WideCharactersTakeTwoColumns) {
  Request r;
  r.target = "/srv/site";
  r.volume_bytes = kGiB;
  r.volume_from = "the size of";
  r.volume_from_path =
      "/srv/\u5199\u771F\u306E\u30AB\u30FC\u30C9\u306E\u30D0\u30C3\u30AF"
      "\u30A2\u30C3\u30D7\u3068\u305D\u306E\u4ED6\u306E\u753B\u50CF.img";
  r.actual_cluster = 16384;
  r.actual_fs = FileSystem::kFat16;
  const std::string text = TextForm(Compare(r, WalkOf(Spread(10, 300), 0)), {});
  EXPECT_NE(text.find("\nVolume: 1.00 GiB (the size of\n/srv/"), std::string::npos) << text;
  EXPECT_NE(text.find(".img). Formatted with 16 KiB\nclusters (FAT16).\n"), std::string::npos)
      << text;
}

// More names than are shown: the list ends in "...", and the sentence with it.
TEST(TextForm, AListOfPathsCutShortEndsTheSentence) {
  Request r;
  r.target = "/srv/site";
  Walked w = WalkOf(Spread(10, 300), 0);
  w.names.bad_names = {5, {"a:b", "c:d", "e:f"}};
  w.names.same_names = 4;
  w.names.same_pairs = {{"A", "a"}, {"B", "b"}, {"C", "c"}};
  const std::string text = TextForm(Compare(r, w), {});
  EXPECT_NE(text.find(": a:b, c:d, e:f, ...\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  A and a; B and b; C and c; ...\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("...."), std::string::npos) << text;
}

// One file on a 2 MiB card: 2 KiB, FAT12's default, and 4 KiB leave the same free; the tie is
// marked on the larger size, and the suggestion says that its default leaves as much, not
// that the other leaves 0 B more.
TEST(TextForm, ADefaultThatTiesForTheMostFreeSaysSo) {
  Request r;
  r.target = "one.bin";
  r.read_as = ReadAs::kFile;
  r.volume_bytes = 2 * kMiB;
  r.formats = {FileSystem::kFat12};
  const Comparison c = Compare(r, WalkOf({23317}, 0));
  ASSERT_EQ(c.picks.usual, (Choice{2048, FileSystem::kFat12}));
  ASSERT_EQ(c.picks.most_free, (Choice{4096, FileSystem::kFat12}));
  const std::string text = TextForm(c, {});
  EXPECT_NE(text.find("\nSuggested: 2 KiB clusters on FAT12, mkfs.fat's default, which also "
                      "leaves most\nfree.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("0 B"), std::string::npos) << text;
}

}  // namespace
}  // namespace compare
