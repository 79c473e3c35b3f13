// DIR on FAT images made by mkfs.fat and mtools, compared with what mtools lists, and exact
// listings of a small volume.
#include "host/commands/fat_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "host/commands/dir_layout.h"
#include "host/dos_error.h"
#include "support/captured_output.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::CapturedOutput;
using test_support::FatImage;
using test_support::ScopedEnvironment;

constexpr Personality k622 = Personality::kMsDos622;
constexpr Personality k95 = Personality::kWindows95;

// Holds one drive table and environment per test; a test builds its image completely, calls Mount
// once, then runs Dir as often as it likes against the mounted volume.
class FatDirTest : public testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, and the test body is then not run, so a machine without
    // the tools reports a skip and not a failure.
    if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
    // Switches preset in DIRCMD would change the default listing, and the exact texts below would
    // no longer match.
    env_.Set("DIRCMD", nullptr);
  }
  void Mount(const FatImage& image) {
    drives_.Map('C', home_.root());
    // The volume is opened here from the file as it stands, so every change to the image has to
    // come before this call.
    drives_.MapVolume('F', image.path(), FatVolume::Open(image.path()));
  }
  CapturedOutput Dir(const std::string& arguments, Personality personality = k95) {
    CapturedOutput output;
    CommandContext context{drives_, personality, output};
    // The qualification is needed: inside the class the plain name finds this member and hides the
    // free function.
    host::Dir(context, arguments);
    return output;
  }

  ScopedEnvironment env_;
  test_support::TempTree home_{"home"};
  DriveTable drives_;
};

// "DIR|NAME.EXT|size|long name" for each entry line of a block, blocks separated by "--".
std::vector<std::string> OurEntries(const std::string& listing, bool with_long_names) {
  std::vector<std::string> entries;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // This test has to come before the next one, which drops every line that begins with a space,
    // the heading included.
    if (line.rfind(" Directory of", 0) == 0) entries.emplace_back("--");
    // Both layouts end the time in column 42, so an entry line has at least 43 characters;
    // headings and summaries start with a space or are shorter.
    if (line.size() < 43 || line[0] == ' ') continue;
    std::string base = line.substr(0, 8);
    std::string extension = line.substr(9, 3);
    base.erase(base.find_last_not_of(' ') + 1);
    // With a blank extension find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased and the name gets no dot.
    extension.erase(extension.find_last_not_of(' ') + 1);
    const std::string name = extension.empty() ? base : base + "." + extension;
    // Columns 13 to 25 hold the right-aligned size or <DIR>; without its spaces and commas "1,234"
    // becomes "1234", the plain form mdir prints.
    std::string size = line.substr(13, 13);
    std::erase(size, ' ');
    std::erase(size, ',');
    const std::string long_name = with_long_names && line.size() > 44 ? line.substr(44) : "";
    // A long name equal to the short one is left empty to agree with the mdir side: AUTOEXEC.BAT
    // of 11 bytes gives "AUTOEXEC.BAT|11|".
    entries.push_back(name + "|" + size + "|" + (long_name == name ? "" : long_name));
  }
  return entries;
}

// The same from `mdir -/ -a`: "NAME     EXT      size yyyy-mm-dd  hh:mm  long name".
std::vector<std::string> MtoolsEntries(const std::string& listing, bool with_long_names) {
  std::vector<std::string> entries;
  std::istringstream in(listing);
  std::string line;
  // The groups are base, extension, size or <DIR>, and long name, which may be empty. Being
  // static, the expression is compiled once.
  static const std::regex kEntry(
      R"(^(.{8}) (.{3}) +(<DIR>|[0-9]+) +[0-9]{4}-[0-9]{2}-[0-9]{2} +[0-9]+:[0-9]{2}  ?(.*)$)");
  while (std::getline(in, line)) {
    if (line.rfind("Directory for", 0) == 0) entries.emplace_back("--");
    std::smatch match;
    if (!std::regex_match(line, match, kEntry)) continue;
    std::string base = match[1];
    std::string extension = match[2];
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    std::string name = extension.empty() ? base : base + "." + extension;
    // Short names are compared in upper case, whatever case mdir shows them in. The cast to
    // unsigned char keeps toupper defined for bytes above 0x7F.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string size = match[3];
    const std::string long_name = with_long_names ? std::string(match[4]) : "";
    entries.push_back(name + "|" + size + "|" + long_name);
  }
  return entries;
}

TEST_F(FatDirTest, ListsWhatMtoolsListsInBothLayouts) {
  for (int bits : {12, 16, 32}) {
    SCOPED_TRACE(bits);
    FatImage image(bits, bits == 32 ? 40000 : bits == 16 ? 8192 : 1440, 1, "MIXED");
    image.MakeFolder("::/Documents and Settings");
    image.MakeFolder("::/Documents and Settings/All Users");
    image.MakeFolder("::/GAMES");
    image.MakeFolder("::/GAMES/DOOM");
    image.Put("::/AUTOEXEC.BAT", "@echo off\r\n");
    image.Put("::/Documents and Settings/All Users/desktop.ini", std::string(300, 'd'));
    image.Put("::/Documents and Settings/A rather long file name.text", std::string(70000, 'x'));
    image.Put("::/GAMES/DOOM/DOOM.WAD", std::string(12345, 'w'));
    image.Put("::/GAMES/DOOM/old.sav", "old");
    image.Put("::/GAMES/readme.txt", "readme");
    image.Put("::/IO.SYS", "system");
    image.Mtools("mattrib", "+h +s ::/IO.SYS");
    image.Mtools("mattrib", "+r ::/AUTOEXEC.BAT");
    // Deleting leaves a marked slot in the directory, which the listing has to pass over without
    // ending there.
    image.Mtools("mdel", "::/GAMES/DOOM/old.sav");
    Mount(image);
    // One mdir run serves both personalities, since only the treatment of the long names differs
    // between them.
    const std::string theirs = image.Mtools("mdir", "-/ -a ::");
    for (Personality personality : {k95, k622}) {
      const CapturedOutput ours = Dir("F:\\ /S /A", personality);
      EXPECT_EQ(ours.messages, "");
      // The vectors are compared in order, so the sequence of the entries and of the folders
      // walked has to agree too, not just the set of names.
      EXPECT_EQ(OurEntries(ours.out, personality == k95), MtoolsEntries(theirs, personality == k95))
          << ours.out << theirs;
    }
  }
}

TEST_F(FatDirTest, ExactListingsOfASmallVolume) {
  FatImage image(12, 1440, 1, "FLOPPY");
  image.Put("::/README.TXT", std::string(1234, 'r'));
  image.Put("::/Program Files.lnk", std::string(99, 'p'));
  image.Put("::/hidden.dat", std::string(10, 'h'));
  image.Put("::/A.BAT", std::string(5, 'a'));
  image.Mtools("mattrib", "+h ::/hidden.dat");
  Mount(image);
  const auto volume = drives_.Fat('F');
  // The free space depends on how the image was formatted, so it is worked out from the mounted
  // volume. Widening to 64 bits before multiplying avoids overflow, and the string keeps its own
  // copy once the local buffer is gone.
  const std::string free = [&] {
    std::array<char, 32> buffer;
    return std::string(
        Grouped(std::uint64_t{volume->free_clusters()} * volume->cluster_bytes(), buffer));
  }();
  const std::string header =
      "\r\n Volume in drive F is FLOPPY\r\n Volume Serial Number is 1234-ABCD\r\n";
  // hidden.dat is absent from the lines and the totals: 1,234 + 99 + 5 gives 1,338 bytes in 3
  // files. The entries stay in the order they were put on the volume.
  EXPECT_EQ(Dir("F:").out, header +
                               " Directory of F:\\\r\n\r\n"
                               "README   TXT         1,234  02-03-01  4:05p README.TXT\r\n"
                               "PROGRA~1 LNK            99  02-03-01  4:05p Program Files.lnk\r\n"
                               "A        BAT             5  02-03-01  4:05p A.BAT\r\n"
                               "         3 file(s)          1,338 bytes\r\n"
                               "         0 dir(s)" +
                               std::string(16 - free.size(), ' ') + free + " bytes free\r\n");
  // /a:h turns the choice round and shows the hidden file alone, in lower case through /l. This
  // personality has no long name column and no dir(s) line, and pads the free bytes to 32 columns.
  EXPECT_EQ(Dir("f:\\*.* /a:h /l", k622).out, header +
                                                  " Directory of F:\\\r\n\r\n"
                                                  "hidden   dat            10 02-03-01   4:05p\r\n"
                                                  "        1 file(s)             10 bytes\r\n" +
                                                  std::string(32 - free.size(), ' ') + free +
                                                  " bytes free\r\n");
  EXPECT_EQ(Dir("F:\\ /B /ON").out, "A.BAT\r\nProgram Files.lnk\r\nREADME.TXT\r\n");
  // Descending size gives 1234, 99, 5; the bare lines carry short names here, where the Windows 95
  // personality prints long ones.
  EXPECT_EQ(Dir("F:\\ /B /O-S", k622).out, "README.TXT\r\nPROGRA~1.LNK\r\nA.BAT\r\n");
  EXPECT_EQ(Dir("F:\\prog* /B").out, "Program Files.lnk\r\n");
  EXPECT_EQ(Dir("F:\\*.LNK /B", k622).out, "PROGRA~1.LNK\r\n");
  EXPECT_EQ(Dir("\"F:\\program files.lnk\" /B").out, "Program Files.lnk\r\n");
  // An entry can be named by its short name and is still printed under its long one.
  EXPECT_EQ(Dir("F:\\PROGRA~1.LNK /B").out, "Program Files.lnk\r\n");

  // A missing folder fails before the "Directory of" heading, while an existing folder without a
  // match, as below, has already printed it.
  const CapturedOutput missing = Dir("F:\\NOWHERE\\*.*");
  EXPECT_EQ(missing.out, header);
  EXPECT_EQ(missing.messages, "Path not found\n");
  const CapturedOutput none = Dir("F:\\*.EXE");
  EXPECT_EQ(none.out, header + " Directory of F:\\\r\n\r\n");
  EXPECT_EQ(none.messages, "File not found\n");
}

// A signal stops the listing within a few thousand entries, without its summary.
TEST_F(FatDirTest, AnInterruptedListingEndsEarly) {
  FatImage image(16, 8192, 1);
  test_support::TempTree source("fatmany");
  // Empty files take directory slots but no data clusters, so a small volume can hold thousands of
  // them.
  for (int i = 0; i < 6000; ++i) source.Put("F" + std::to_string(i) + ".TXT", "");
  image.MakeFolder("::/MANY");
  image.Mtools("mcopy", "'" + source.root() + "'/*.TXT ::/MANY");
  Mount(image);
  const CapturedOutput whole = Dir("F:\\ /S /B");
  // 6000 files and the line of MANY itself make 6001, which shows that the limit below is really
  // caused by the interruption.
  ASSERT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 6001);
  // The flag is set before the listing starts, so the lines still written measure how long the
  // walk goes on between two looks at it.
  const volatile std::sig_atomic_t interrupted = 1;
  CapturedOutput output;
  CommandContext context{drives_, k622, output, &interrupted};
  host::Dir(context, "F:\\ /S");
  EXPECT_LT(std::count(output.out.begin(), output.out.end(), '\n'), 4200);
  EXPECT_EQ(output.out.find("Total files listed"), std::string::npos);
  EXPECT_EQ(output.messages, "");
}

// The image is built byte by byte, without the fixture, so this test also runs where the
// formatting tools are not installed.
TEST(FatDirBrokenTest, AnUnreadableFolderIsReportedAndTheWalkGoesOn) {
  using test_support::CraftedFat12;
  test_support::TempTree tree("fatdir");
  CraftedFat12 image;
  image.Entry(CraftedFat12::kRoot, "ENDLESS    ", kFatDirectory, 2, 0);
  image.SetFat(2, 2);  // a directory that never ends
  image.Entry(CraftedFat12::kRoot + 32, "GOOD       ", kFatDirectory, 3, 0);
  image.SetFat(3, 0xFFF);
  // Data clusters are numbered from 2, so with 512-byte clusters GOOD's cluster 3 starts at kData
  // + (3 - 2) * 512; its entries follow at steps of 32 bytes.
  image.Entry(CraftedFat12::kData + 512, ".          ", kFatDirectory, 3, 0);
  image.Entry(CraftedFat12::kData + 512 + 32, "..         ", kFatDirectory, 0, 0);
  image.Entry(CraftedFat12::kData + 512 + 64, "UP         ", kFatDirectory, 0, 0);  // the root
  // SELF names the cluster of the folder it lies in; a walk that followed it would go down without
  // end.
  image.Entry(CraftedFat12::kData + 512 + 96, "SELF       ", kFatDirectory, 3, 0);
  image.Entry(CraftedFat12::kData + 512 + 128, "FILE    TXT", kFatArchive, 0, 0);
  DriveTable drives;
  drives.Map('C', tree.root());
  drives.MapVolume('F', "crafted.img", FatVolume::Open(image.Write(tree)));
  CapturedOutput output;
  std::uint64_t left_out = 0;
  CommandContext context{drives, k622, output, nullptr, &left_out};
  Dir(context, "F:\\ /S /B");
  // ENDLESS keeps its own line because its entry in the root is readable; only its contents fail.
  // UP and SELF are listed but not entered.
  EXPECT_EQ(output.out,
            "F:\\ENDLESS\r\nF:\\GOOD\r\nF:\\GOOD\\UP\r\nF:\\GOOD\\SELF\r\nF:\\GOOD\\FILE.TXT\r\n");
  EXPECT_EQ(output.messages, "Sector not found reading drive F\n");
  EXPECT_EQ(left_out, 1u);  // a folder left out, as a host folder that cannot be read is
  CapturedOutput direct;
  CommandContext direct_context{drives, k622, direct};
  // As the start folder itself, the same directory yields the volume header and the message, with
  // no "Directory of" heading.
  Dir(direct_context, "F:\\ENDLESS");
  EXPECT_EQ(direct.messages, "Sector not found reading drive F\n");
  EXPECT_EQ(direct.out,
            "\r\n Volume in drive F is CRAFTED\r\n Volume Serial Number is CAFE-F00D\r\n");
}

// Bytes of an image file, read and written whole.
std::string ImageBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteImage(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before anyone opens it again.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A FAT32 sub-folder entry that names the root's cluster: the root is listed once, the entry
// is listed and never walked, and CHKDSK counts the root's files once.
TEST_F(FatDirTest, AnEntryNamingTheRootClusterNeverListsTheRootAgain) {
  // Only FAT32 keeps its root in an ordinary cluster chain, so only there can an entry name the
  // root by a cluster number other than 0.
  FatImage image(32, 40000, 1);
  image.Put("::/ROOT.TXT", "in the root");
  image.MakeFolder("::/SUB");
  image.Put("::/SUB/BELOW.TXT", "below");
  image.MakeFolder("::/SUB/LOOP");
  std::string bytes = ImageBytes(image.path());
  // The explicit length takes the 11 padded name characters and the directory attribute 0x10
  // behind them.
  const auto at = bytes.find(std::string("LOOP       \x10", 12));
  ASSERT_NE(at, std::string::npos);
  // The root's cluster (boot sector offset 44) into the entry's high and low cluster words.
  bytes[at + 20] = bytes[44 + 2];
  bytes[at + 21] = bytes[44 + 3];
  // Both fields are little-endian: a root cluster of 2 is stored as 02 00 00 00, so the low word
  // here becomes 02 00 and the high word above 00 00.
  bytes[at + 26] = bytes[44];
  bytes[at + 27] = bytes[44 + 1];
  WriteImage(image.path(), bytes);
  Mount(image);
  const CapturedOutput bare = Dir("F:\\ /S /B");
  EXPECT_EQ(bare.out, "F:\\ROOT.TXT\r\nF:\\SUB\r\nF:\\SUB\\BELOW.TXT\r\nF:\\SUB\\LOOP\r\n");
  EXPECT_EQ(bare.messages, "");
  // Started below the root, the walk has not listed the root itself, yet LOOP must still not lead
  // into it; remembering the folders already listed would not be enough.
  const CapturedOutput below = Dir("F:\\SUB /S /B");
  EXPECT_EQ(below.out, "F:\\SUB\\BELOW.TXT\r\nF:\\SUB\\LOOP\r\n");
  CapturedOutput report;
  CommandContext context{drives_, k95, report};
  Chkdsk(context, "F:");
  // The two files are ROOT.TXT and BELOW.TXT; following LOOP would count ROOT.TXT a second time.
  EXPECT_NE(report.out.find(" in 2 user files"), std::string::npos) << report.out;
}

}  // namespace
}  // namespace host
