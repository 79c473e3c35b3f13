// The walk's entries as a receiver takes them, against temporary trees, FAT and exFAT images:
// names as stored, folders depth first in DIR's order, patterns and one file, unreadable
// folders by their errno, and the same events on any number of threads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/dos_commands.h"
#include "host/exfat/exfat_volume.h"
#include "host/fat/fat_volume.h"
#include "support/dir_fixture.h"
#include "support/exfat_image.h"
#include "support/fat_image.h"

namespace host {
namespace {

using dir_testing::CollectingOutput;
using dir_testing::DirTest;
using dir_testing::k95;

// Every event as a line: "D path", "f name size", "d name", "! path errno".
class EventLines : public WalkReceiver {
 public:
  void Folder(std::string_view path) override { lines.push_back("D " + std::string(path)); }
  void Entry(const WalkEntry& entry) override {
    lines.push_back(entry.folder
                        ? "d " + std::string(entry.name)
                        : "f " + std::string(entry.name) + " " + std::to_string(entry.size));
  }
  void Unreadable(std::string_view path, int error) override {
    lines.push_back("! " + std::string(path) + " " + std::to_string(error));
  }
  std::vector<std::string> lines;
};

std::vector<std::string> Walk(const DriveTable& drives, std::string_view target,
                              bool subdirectories, std::uint64_t* left_out = nullptr) {
  CollectingOutput output;
  CommandContext context{drives, k95, output, nullptr, left_out};
  EventLines events;
  WalkEntries(context, target, subdirectories, events);
  EXPECT_EQ(output.out, "");
  EXPECT_TRUE(output.messages.empty());
  return events.lines;
}

// Runs `walk` in a child as the user nobody (root reads every folder; another user is
// refused as nobody is) and gives its lines.
std::vector<std::string> AsNobody(const std::function<std::vector<std::string>()>& walk) {
  const auto [status, all] = dir_testing::TextOfChild(
      [] { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); },
      [&] {
        std::string text;
        for (const std::string& line : walk()) text += line + "\n";
        return text;
      });
  EXPECT_EQ(status, 0);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(all.substr(start, end - start));
  return lines;
}

class WalkEntriesTest : public DirTest {
 protected:
  // The events a walk of `relative` must give, from the folders' names in directory order:
  // each folder's entries (those `chosen`), then the folders below it in the same order.
  void Expect(const std::string& relative, const std::string& path,
              const std::function<bool(const std::string&)>& chosen,
              std::vector<std::string>& lines) {
    lines.push_back("D " + path);
    std::vector<std::string> below;
    for (const std::string& name : Order(relative)) {
      if (name == "." || name == "..") continue;
      const std::string host = Host(relative.empty() ? name : relative + "/" + name);
      struct stat link {};
      struct stat info {};
      lstat(host.c_str(), &link);
      const bool reached = stat(host.c_str(), &info) == 0;
      if (S_ISDIR(link.st_mode)) below.push_back(name);
      if (!chosen(name)) continue;
      if (reached && S_ISDIR(info.st_mode))
        lines.push_back("d " + name);
      else
        lines.push_back("f " + name + " " + std::to_string(reached ? info.st_size : 0));
    }
    for (const std::string& name : below)
      Expect(relative.empty() ? name : relative + "/" + name,
             path.empty() ? name : path + "/" + name, chosen, lines);
  }
  std::vector<std::string> Expected(
      const std::string& relative, const std::function<bool(const std::string&)>& chosen =
                                       [](const std::string&) { return true; }) {
    std::vector<std::string> lines;
    Expect(relative, "", chosen, lines);
    return lines;
  }
};

// Names as stored (bytes that are not UTF-8, blanks, hidden ones), sizes through links, a link
// to a folder listed and not walked, an empty folder named with no entries.
TEST_F(WalkEntriesTest, HandsOverEveryFolderAndEntryAsStored) {
  Folder("top");
  File("top/plain.txt", 10);
  File("top/.hidden", 3);
  File("top/Long name with blanks.text", 70000);
  File("top/\xff\xfe not utf-8", 1);
  Folder("top/\xe6\x97\xa5\xe6\x9c\xac");  // 日本
  File("top/\xe6\x97\xa5\xe6\x9c\xac/inside", 5000);
  Folder("top/\xe6\x97\xa5\xe6\x9c\xac/deeper");
  File("top/\xe6\x97\xa5\xe6\x9c\xac/deeper/last", 0);
  Folder("top/empty");
  Link("top/link to file", "plain.txt");
  Link("top/link to folder", "empty");
  Link("top/dangling", "nowhere");
  const std::vector<std::string> lines = Walk(drives_, "C:\\TOP", true);
  EXPECT_EQ(lines, Expected("top"));
  EXPECT_EQ(lines.size(), 16u);
  // Without sub-folders: the folder's own entries alone.
  EXPECT_EQ(Walk(drives_, "C:\\TOP", false),
            std::vector<std::string>(lines.begin(), lines.begin() + 10));
}

// A pattern chooses entries in every folder (long or short names), every folder still named;
// one file is its folder with that entry; a target that is not there is the start unreadable.
TEST_F(WalkEntriesTest, PatternsAndOneFile) {
  File("a.txt", 1);
  File("b.dat", 2);
  File("Long Letter.txt", 3);
  Folder("sub");
  File("sub/c.TXT", 4);
  File("sub/d.doc", 5);
  const auto text = [](const std::string& name) {
    return name.ends_with(".txt") || name.ends_with(".TXT");
  };
  const std::vector<std::string> chosen = Expected("", text);
  EXPECT_EQ(Walk(drives_, "C:\\*.TXT", true), chosen);
  EXPECT_EQ(Walk(drives_, "C:\\*.TXT", false),
            std::vector<std::string>(chosen.begin(), chosen.begin() + 3));
  EXPECT_EQ(Walk(drives_, "C:\\SUB\\D.DOC", false), (std::vector<std::string>{"D ", "f d.doc 5"}));
  std::uint64_t left_out = 0;
  EXPECT_EQ(Walk(drives_, "C:\\NOPE\\*.*", true, &left_out),
            std::vector<std::string>{"!  " + std::to_string(ENOENT)});
  EXPECT_EQ(left_out, 1u);
}

// As a user who cannot read them: a folder of mode 000 where its entries would come, a folder
// whose entries cannot be looked at after those it could read, each once, by its errno; an
// unreadable target is the start.
TEST_F(WalkEntriesTest, UnreadableFoldersComeAsTheirErrno) {
  Folder("t");
  File("t/a", 1);
  Folder("t/closed");
  File("t/closed/hidden away", 2);
  Folder("t/blind");
  File("t/blind/seen", 3);
  Folder("t/next");
  File("t/next/b", 4);
  chmod(Host("t/closed").c_str(), 0);
  chmod(Host("t/blind").c_str(), 0744);
  std::vector<std::string> expected;
  for (std::string line : Expected("t")) {
    if (line.starts_with("D closed") || line.starts_with("f hidden away")) {
      if (line.starts_with("D ")) expected.push_back("! closed " + std::to_string(EACCES));
      continue;
    }
    if (line == "f seen 3") line = "! blind " + std::to_string(EACCES);
    expected.push_back(line);
  }
  const DriveTable& drives = drives_;
  EXPECT_EQ(AsNobody([&] { return Walk(drives, "C:\\T", true); }), expected);
  EXPECT_EQ(AsNobody([&] { return Walk(drives, "C:\\T\\CLOSED", true); }),
            std::vector<std::string>{"!  " + std::to_string(EACCES)});
  chmod(Host("t/closed").c_str(), 0755);
  chmod(Host("t/blind").c_str(), 0755);
}

// A tree large enough for workers to list ahead gives the events of one thread on many.
TEST_F(WalkEntriesTest, TheSameEventsOnAnyNumberOfThreads) {
  for (int a = 0; a < 30; ++a) {
    const std::string folder = "Folder " + std::to_string(a);
    Folder(folder);
    for (int b = 0; b < 3; ++b) {
      Folder(folder + "/below" + std::to_string(b));
      for (int i = 0; i < 220; ++i)
        File(folder + "/below" + std::to_string(b) + "/file number " + std::to_string(i), i);
    }
  }
  Folder("wide");
  for (int i = 0; i < 9000; ++i) File("wide/w" + std::to_string(i), i % 9);
  env_.Set("TALLYGAP_THREADS", "1");
  const std::vector<std::string> alone = Walk(drives_, "C:\\", true);
  EXPECT_EQ(alone, Expected(""));
  for (const char* threads : {"2", "8"}) {
    env_.Set("TALLYGAP_THREADS", threads);
    EXPECT_TRUE(Walk(drives_, "C:\\", true) == alone) << threads << " threads";
  }
}

class WalkEntriesFatTest : public testing::Test {
 protected:
  void SetUp() override { env_.Set("LC_ALL", "C.UTF-8"); }  // mtools writes long names in it

  test_support::ScopedEnvironment env_;
  test_support::TempTree home_{"home"};
  DriveTable drives_;
};

// Long names in UTF-8, short names where there is no long one (in the case byte 12 gives them,
// as Linux shows them), in on-disk order, folders below the start joined by "/"; a pattern and
// one file as on a folder drive.
TEST_F(WalkEntriesFatTest, LongAndShortNamesInOnDiskOrder) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  const test_support::FatImage image(16, 16384, 4);
  image.Put("::/SHORT.TXT", std::string(700, 's'));
  image.Put("::/notes.txt", "n");  // mtools keeps one-case parts in byte 12
  image.Put("::/README.md", "r");
  image.MakeFolder("::/Photos");
  image.MakeFolder("::/Photos/\xe6\x97\xa5\xe6\x9c\xac");
  image.Put("::/Photos/\xe6\x97\xa5\xe6\x9c\xac/A long name.jpeg", std::string(3000, 'j'));
  image.Put("::/Photos/EMPTY.DAT", "");
  image.MakeFolder("::/NONE");
  drives_.Map('C', home_.root());
  drives_.MapVolume('F', image.path(), FatVolume::Open(image.path()));
  const std::vector<std::string> all = {"D ",
                                        "f SHORT.TXT 700",
                                        "f notes.txt 1",
                                        "f README.md 1",
                                        "d Photos",
                                        "d NONE",
                                        "D Photos",
                                        "d 日本",
                                        "f EMPTY.DAT 0",
                                        "D Photos/日本",
                                        "f A long name.jpeg 3000",
                                        "D NONE"};
  EXPECT_EQ(Walk(drives_, "F:\\", true), all);
  EXPECT_EQ(Walk(drives_, "F:\\PHOTOS", true),
            (std::vector<std::string>{"D ", "d 日本", "f EMPTY.DAT 0", "D 日本",
                                      "f A long name.jpeg 3000"}));
  EXPECT_EQ(Walk(drives_, "F:\\*.JPEG", true),
            (std::vector<std::string>{"D ", "D Photos", "D Photos/日本", "f A long name.jpeg 3000",
                                      "D NONE"}));
  EXPECT_EQ(Walk(drives_, "F:\\SHORT.TXT", false),
            (std::vector<std::string>{"D ", "f SHORT.TXT 700"}));
}

// A folder whose chain never ends is an I/O error where its entries would come; the walk goes
// on. A broken start is the start unreadable. A short name's code page 437 comes as UTF-8.
TEST_F(WalkEntriesFatTest, ADamagedChainIsAnInputOutputError) {
  using test_support::CraftedFat12;
  CraftedFat12 image;
  image.Entry(CraftedFat12::kRoot, "ENDLESS    ", kFatDirectory, 2, 0);
  image.SetFat(2, 2);
  image.Entry(CraftedFat12::kRoot + 32, "GOOD       ", kFatDirectory, 3, 0);
  image.SetFat(3, 0xFFF);
  image.Entry(CraftedFat12::kData + 512, ".          ", kFatDirectory, 3, 0);
  image.Entry(CraftedFat12::kData + 512 + 32, "..         ", kFatDirectory, 0, 0);
  image.Entry(CraftedFat12::kData + 512 + 64, "FILE    TXT", kFatArchive, 0, 9);
  image.Entry(CraftedFat12::kData + 512 + 96, "\x90TE     TXT", kFatArchive, 0,
              1);  // code page 437
  drives_.Map('C', home_.root());
  drives_.MapVolume('F', "crafted.img", FatVolume::Open(image.Write(home_)));
  std::uint64_t left_out = 0;
  const std::string eio = std::to_string(EIO);
  EXPECT_EQ(Walk(drives_, "F:\\", true, &left_out),
            (std::vector<std::string>{"D ", "d ENDLESS", "d GOOD", "! ENDLESS " + eio, "D GOOD",
                                      "f FILE.TXT 9", "f \xc3\x89TE.TXT 1"}));
  EXPECT_EQ(left_out, 1u);
  EXPECT_EQ(Walk(drives_, "F:\\ENDLESS", true), std::vector<std::string>{"!  " + eio});
}

// On an exFAT volume: the long names as stored, in on-disk order, folders depth first, an
// empty one named; a set left out is its folder unreadable (EIO) after the entries it could
// list, on the walk of every entry, which takes them as they are read, and on a pattern's,
// which holds the folder; one file named by its short name; a folder not there, the start.
class WalkEntriesExfatTest : public WalkEntriesFatTest {};

TEST_F(WalkEntriesExfatTest, NamesAsStoredAndADamagedSetAfterTheRest) {
  using test_support::CraftedExfat;
  CraftedExfat image;
  image.File(CraftedExfat::kRoot, "Holiday photo.jpg", 10000);
  const std::uint32_t dcim = image.Folder(CraftedExfat::kRoot, "DCIM");
  image.File(dcim, "IMG_0001.JPG", 4096);
  const std::size_t bad = image.File(dcim, "bad.jpg", 100);
  image.bytes[bad + 2] ^= 1;  // its set checksum
  image.File(dcim, "a long name.txt", 5);
  image.Folder(CraftedExfat::kRoot, "empty");
  drives_.Map('C', home_.root());
  drives_.MapVolume('F', "crafted.img",
                    std::shared_ptr<const ExfatVolume>(ExfatVolume::Open(image.Write(home_))));
  const std::string eio = std::to_string(EIO);
  std::uint64_t left_out = 0;
  EXPECT_EQ(Walk(drives_, "F:\\", true, &left_out),
            (std::vector<std::string>{"D ", "f Holiday photo.jpg 10000", "d DCIM", "d empty",
                                      "D DCIM", "f IMG_0001.JPG 4096", "f a long name.txt 5",
                                      "! DCIM " + eio, "D empty"}));
  EXPECT_EQ(left_out, 1u);
  EXPECT_EQ(Walk(drives_, "F:\\*.JPG", true),
            (std::vector<std::string>{"D ", "f Holiday photo.jpg 10000", "D DCIM",
                                      "f IMG_0001.JPG 4096", "! DCIM " + eio, "D empty"}));
  EXPECT_EQ(Walk(drives_, "F:\\HOLIDA~1.JPG", false),
            (std::vector<std::string>{"D ", "f Holiday photo.jpg 10000"}));
  EXPECT_EQ(Walk(drives_, "F:\\NOWHERE\\*.*", true),
            std::vector<std::string>{"!  " + std::to_string(ENOENT)});
}

}  // namespace
}  // namespace host
