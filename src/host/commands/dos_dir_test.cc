// DIR against temporary trees: both layouts, the walk, patterns, switches and faulty trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"
#include "host/dos_error.h"
#include "host/files/drive_table.h"
#include "host/names/short_names.h"
#include "support/dir_fixture.h"
#include "support/samples.h"
#include "support/temp_tree.h"

namespace host {
namespace {
using dir_testing::DirTest;
using dir_testing::EntryFor;
using dir_testing::ErrorOf;
using dir_testing::Header;
using dir_testing::Join;
using dir_testing::k622;
using dir_testing::k95;
using dir_testing::kJan2000;
using dir_testing::Lines;
using dir_testing::Listing;
using dir_testing::OpenDescriptors;
using dir_testing::WithoutFreeSpace;
using test_support::SampleLine;
using test_support::ScopedEnvironment;

// The two layouts count differently: 6.22 counts the folder DOS among its 4 files, while 95
// reports 3 files and 1 directory. The bytes agree in both, 54,645 + 7,700 + 7,700 = 70,045, so a
// folder adds nothing to the sum.
TEST_F(DirTest, ListsADirectoryInBothLayouts) {
  File("COMMAND.COM", 54645, 770365320);  // 05-31-94 6:22a
  File("Long File Name.txt", 7700, 732499200);
  File("README.TXT", 7700, 732499200);  // 03-19-93 12:00a
  Folder("DOS");
  // A folder takes a new modification time whenever an entry is made in it, so folders are stamped
  // after their contents exist.
  Stamp("DOS", 1765818420);  // 12-15-25 5:07p
  // The negated switches spell out the defaults, so that no preset can change the layout under
  // test. With /-o the entries come in the order the directory gives them, which the test cannot
  // know beforehand; InOrder is therefore given the host name beside each expected line.
  const Listing dos = Run("C:\\/a /-w /-p /-o /-b /-s", k622);
  EXPECT_TRUE(dos.messages.empty());
  EXPECT_EQ(
      dos.lines,
      Join({Header(),
            {" Directory of C:\\", ""},
            InOrder("", {{"COMMAND.COM", "COMMAND  COM        54,645 05-31-94   6:22a"},
                         {"DOS", "DOS          <DIR>         12-15-25   5:07p"},
                         {"Long File Name.txt", "LONGFI~1 TXT         7,700 03-19-93  12:00a"},
                         {"README.TXT", "README   TXT         7,700 03-19-93  12:00a"}}),
            {"        4 file(s)         70,045 bytes", "<free>"}}));
  // The lines above were typed by hand; these comparisons hold the same entries against a stored
  // sample listing, so a slip in the expected text cannot hide a wrong column.
  EXPECT_EQ(EntryFor(dos, "COMMAND  COM"), SampleLine("dir-msdos622-1.txt", "COMMAND  COM"));
  EXPECT_EQ(EntryFor(dos, "DOS "), SampleLine("dir-msdos622-1.txt", "DOS "));

  const Listing windows = Run("C:\\/a /-w /-p /-o /-b /-s", k95);
  EXPECT_EQ(
      windows.lines,
      Join({Header(),
            {" Directory of C:\\", ""},
            InOrder("", {{"COMMAND.COM", "COMMAND  COM        54,645  05-31-94  6:22a COMMAND.COM"},
                         {"DOS", "DOS            <DIR>        12-15-25  5:07p DOS"},
                         {"Long File Name.txt",
                          "LONGFI~1 TXT         7,700  03-19-93 12:00a Long File Name.txt"},
                         {"README.TXT", "README   TXT         7,700  03-19-93 12:00a README.TXT"}}),
            {"         3 file(s)         70,045 bytes", "         1 dir(s) <free>"}}));
  EXPECT_EQ(EntryFor(windows, "README   TXT"), SampleLine("dir-win95-lfn-1.txt", "README   TXT"));
}

// In the 6.22 layout "." and ".." count as files: SUB has ".", "..", b.txt and Deeper for 4,
// DEEPER has 3, and the total is 7. The 95 layout has 1 + 1 files and puts the rest, 3 + 2, into
// its 5 directories.
TEST_F(DirTest, WalksTheTreeDepthFirstWithABlockPerDirectory) {
  File("a.txt", 100);
  Folder("Sub");
  File("Sub/b.txt", 2000);
  Folder("Sub/Deeper");
  File("Sub/Deeper/c.txt", 3, 770365320);
  // Three different times show whose stamp each dot entry carries: "." has the time of the listed
  // folder itself and ".." that of its parent, which for SUB is the root. Stamping comes last
  // because making c.txt or Deeper would move the time of the folder around it.
  Stamp("Sub/Deeper", 732563160);  // 03-19-93 5:46p
  Stamp("Sub", 933341400);         // 07-30-99 1:30p
  Stamp("", 1765865460);           // 12-16-25 6:11a
  // The target is written in capitals while the folder on the host is "Sub", so this also checks
  // that lookup ignores case.
  const Listing dos = Run("C:\\SUB/a /-w /-p /-o /-b /s", k622);
  EXPECT_TRUE(dos.messages.empty());
  EXPECT_EQ(dos.lines,
            Join({Header(),
                  {"", " Directory of C:\\SUB", "", ".            <DIR>         07-30-99   1:30p",
                   "..           <DIR>         12-16-25   6:11a"},
                  InOrder("Sub", {{"b.txt", "B        TXT         2,000 01-01-00  12:00a"},
                                  {"Deeper", "DEEPER       <DIR>         03-19-93   5:46p"}}),
                  {"        4 file(s)          2,000 bytes", "", " Directory of C:\\SUB\\DEEPER",
                   "", ".            <DIR>         03-19-93   5:46p",
                   "..           <DIR>         07-30-99   1:30p",
                   "C        TXT             3 05-31-94   6:22a",
                   "        3 file(s)              3 bytes", "",
                   "Total files listed:", "        7 file(s)          2,003 bytes", "<free>"}}));

  const Listing windows = Run("C:\\SUB/a /-w /-p /-o /-b /s", k95);
  EXPECT_EQ(
      windows.lines,
      Join({Header(),
            {"", " Directory of C:\\SUB", "", ".              <DIR>        07-30-99  1:30p .",
             "..             <DIR>        12-16-25  6:11a .."},
            InOrder("Sub", {{"b.txt", "B        TXT         2,000  01-01-00 12:00a b.txt"},
                            {"Deeper", "DEEPER         <DIR>        03-19-93  5:46p Deeper"}}),
            {"         1 file(s)          2,000 bytes", "", " Directory of C:\\SUB\\DEEPER", "",
             ".              <DIR>        03-19-93  5:46p .",
             "..             <DIR>        07-30-99  1:30p ..",
             "C        TXT             3  05-31-94  6:22a c.txt",
             "         1 file(s)              3 bytes", "", "Total files listed:",
             "         2 file(s)          2,003 bytes", "         5 dir(s) <free>"}}));
}

TEST_F(DirTest, PatternsAndNamedFilesSelectEntries) {
  File("x.txt", 10);
  File("y.dat", 20);
  Folder("Sub");
  File("Sub/z.txt", 30);
  File("Sub/y.dat", 40);
  Folder("Other");
  File("Other/w.dat", 50);
  Folder("Long Directory");
  File("Long Directory/v.txt", 60);
  // Collects the folder named in each block heading; the prefix " Directory of " is 14 characters
  // long. The result is sorted because sub-folders are walked in directory order, which differs
  // between file systems.
  const auto blocks = [](const Listing& listing) {
    std::vector<std::string> seen;
    for (const std::string& line : listing.lines) {
      if (line.rfind(" Directory of ", 0) == 0) seen.push_back(line.substr(14));
    }
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  // With /S only directories with a match get a block.
  const Listing text = Run("C:\\*.TXT/a /s");
  EXPECT_EQ(blocks(text), (std::vector<std::string>{"C:\\", "C:\\LONGDI~1", "C:\\SUB"}));
  // EntryFor answers with this "(no entry ...)" text when no line starts with the given prefix, so
  // the comparison proves that a pattern such as *.TXT leaves out the dot entries.
  EXPECT_EQ(EntryFor(text, ".  "), "(no entry .  )");
  // The last line holds the directory count and the one before it the grand total: x.txt,
  // Sub/z.txt and v.txt give 10 + 30 + 60 = 100 bytes.
  EXPECT_EQ(text.lines[text.lines.size() - 2], "         3 file(s)            100 bytes");
  // A name without wildcards is searched for through the tree with /S ...
  const Listing named = Run("C:\\Y.DAT/a /s", k622);
  EXPECT_EQ(blocks(named), (std::vector<std::string>{"C:\\", "C:\\SUB"}));
  // ... and without /S lists just that file.
  const Listing one = Run("C:\\SUB\\Y.DAT/a /-s");
  EXPECT_EQ(one.lines,
            Join({Header(),
                  {" Directory of C:\\SUB", "", "Y        DAT            40  01-01-00 12:00a y.dat",
                   "         1 file(s)             40 bytes", "         0 dir(s) <free>"}}));
  // "*.*" lists "." and ".." too, outside the root.
  const Listing all = Run("C:\\SUB\\*.*/a /-s", k622);
  // Three header lines, the heading and its blank line, four entries (".", "..", z.txt and y.dat)
  // and two closing lines. The entries thus take indexes 5 to 8 and the count stands at 9, with 30
  // + 40 = 70 bytes.
  EXPECT_EQ(all.lines.size(), 3u + 2u + 4u + 2u);
  EXPECT_EQ(all.lines[9], "        4 file(s)             70 bytes");
}

TEST_F(DirTest, RefusesAndReportsAsTheGenuineCommandDoes) {
  File("x.txt", 1);
  // How much is printed before the refusal depends on how far the command got. A bad drive, switch
  // or surplus parameter stops it before the header; a missing folder stops it after the header; a
  // missing file without /S also leaves the heading, since the folder itself was found. With /S a
  // block needs a match, so there only the header appears.
  static const struct {
    const char* dircmd;
    const char* arguments;
    std::vector<std::string> messages;
    std::vector<std::string> lines;
  } kCases[] = {
      {nullptr, "Q:\\ /a", {"Invalid drive specification"}, {}},
      {nullptr, "C:\\NOPE\\X.TXT/a /-s", {"Path not found"}, Header()},
      {nullptr, "C:\\NOPE\\*.TXT/a /s", {"Path not found"}, Header()},
      {nullptr, "C:\\X.TXT\\*.*/a /-s", {"Path not found"}, Header()},
      // A target that ends in a backslash names a folder, as one that ends in "\*.*" does.
      {nullptr, "C:\\NOPE\\/a /-s", {"Path not found"}, Header()},
      {nullptr, "C:\\X.TXT\\/a /-s", {"Path not found"}, Header()},
      {nullptr,
       "C:\\NOPE.TXT/a /-s",
       {"File not found"},
       Join({Header(), {" Directory of C:\\", ""}})},
      {nullptr,
       "C:\\*.DAT/a /-s",
       {"File not found"},
       Join({Header(), {" Directory of C:\\", ""}})},
      {nullptr, "C:\\*.DAT/a /s", {"File not found"}, Header()},
      {nullptr, "/Z", {"Invalid switch - /Z"}, {}},
      {nullptr, "C:\\ /A:Q", {"Invalid switch - /A:Q"}, {}},
      {nullptr, "C:\\ D:\\", {"Too many parameters - D:\\"}, {}},
      {"/Q", "C:\\", {"Invalid switch - /Q", "(Error occurred in environment variable)"}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    ScopedEnvironment env;
    // DIRCMD is set for each row, so the bad preset of the last row, or a value from outside,
    // cannot decide the result of another.
    env.Set("DIRCMD", c.dircmd);
    const Listing listing = Run(c.arguments);
    EXPECT_EQ(listing.messages, c.messages);
    EXPECT_EQ(listing.lines, c.lines);
  }
}

// Switches typed on the command line win over the preset one by one: /-S cancels the walk but
// leaves /B in force, and /-b /-s together bring back the full listing.
TEST_F(DirTest, AppliesTheDircmdPresetBeforeItsOwnSwitches) {
  File("x.txt", 1);
  Folder("Sub");
  File("Sub/y.txt", 2);
  env_.Set("DIRCMD", "/B /S");
  // In bare mode with /S each line is a full path. The folder part is made of short names in
  // capitals, while the last part keeps its long name in the 95 layout, hence "C:\SUB\y.txt" next
  // to "C:\Sub". Headings, totals and dot entries are left out.
  EXPECT_EQ(Run("C:\\").lines,
            Join({InOrder("", {{"x.txt", "C:\\x.txt"}, {"Sub", "C:\\Sub"}}), {"C:\\SUB\\y.txt"}}));
  EXPECT_EQ(Run("C:\\/-S", k622).lines, InOrder("", {{"x.txt", "X.TXT"}, {"Sub", "SUB"}}));
  const Listing full = Run("C:\\/-b /-s");
  EXPECT_EQ(full.lines.size(), 3u + 2u + 2u + 2u);
}

// A leading dot on the host makes an entry hidden. Its short name drops the dot and takes a
// numeric tail, so .profile becomes PROFIL~1 and .git becomes GIT~1.
TEST_F(DirTest, ListsHiddenEntriesOnlyWithA) {
  File(".profile", 5);
  File("seen.txt", 6);
  Folder(".git");
  File(".git/config", 7);
  const Listing plain = Run("C:\\/-s", k622);
  EXPECT_EQ(plain.lines,
            Join({Header(),
                  {" Directory of C:\\", "", "SEEN     TXT             6 01-01-00  12:00a",
                   "        1 file(s)              6 bytes", "<free>"}}));
  // Hiding also governs the walk: a hidden folder that is not listed is not entered either,
  // otherwise its block would show up here.
  const Listing walked = Run("C:\\/s", k622);
  EXPECT_EQ(std::count(walked.lines.begin(), walked.lines.end(), " Directory of C:\\GIT~1"), 0);
  const Listing all = Run("C:\\/a /s", k622);
  EXPECT_NE(EntryFor(all, "PROFIL~1     "), "(no entry PROFIL~1     )");
  EXPECT_EQ(std::count(all.lines.begin(), all.lines.end(), " Directory of C:\\GIT~1"), 1);
  // /A:H selects hidden entries alone: .profile with 5 bytes and the folder .git, which the 6.22
  // layout counts as a file of no size.
  const Listing only_hidden = Run("C:\\/a:h /-s", k622);
  EXPECT_EQ(only_hidden.lines[only_hidden.lines.size() - 2],
            "        2 file(s)              5 bytes");
}

TEST_F(DirTest, GoesOnPastADirectoryItCannotRead) {
  Folder("Locked");
  File("Locked/secret.txt", 1);
  // Mode 0700 shuts out other users altogether, so the folder can be listed by its parent but not
  // opened.
  chmod(Host("Locked").c_str(), 0700);
  Folder("Open");
  File("Open/free.txt", 2);
  // Putting files into the folders moved their times; the stamp restores the date that the
  // expected LOCKED line carries.
  Stamp("Locked", kJan2000);
  Stamp("Open", kJan2000);
  // Readable but not searchable: the names are read, but every look at an entry fails, as
  // when the entries vanish between the reading of the folder and the look.
  Folder("Blind");
  File("Blind/gone.txt", 3);
  // Others get the read bit without the search bit, which lets them read the names but not stat
  // the entries behind them.
  chmod(Host("Blind").c_str(), 0744);
  // The refusal needs a user other than the owner: a child that gave up root lists the tree.
  const auto [status, out] =
      RunInChild("C:\\/a /s", [] { return setgid(65534) == 0 && setuid(65534) == 0; });
  ASSERT_EQ(status, 0);
  const std::vector<std::string> lines = Lines(out);
  // Each folder it could not read (or whose entries it could not look at) is said once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MESSAGE Access denied - C:\\LOCKED"), 1) << out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MESSAGE Access denied - C:\\BLIND"), 1) << out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "LOCKED       <DIR>         01-01-00  12:00a"),
            lines.end())
      << out;
  // The unreadable folder still has its entry in the root's block but gets no block of its own,
  // and the walk carries on to its sibling.
  EXPECT_EQ(std::find(lines.begin(), lines.end(), " Directory of C:\\LOCKED"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Directory of C:\\OPEN"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FREE     TXT             2 01-01-00  12:00a"),
            lines.end());
  const auto blind = std::find(lines.begin(), lines.end(), " Directory of C:\\BLIND");
  ASSERT_NE(blind, lines.end());
  // Counted from the heading: a blank line, ".", "..", then the totals. The dot entries remain
  // although gone.txt could not be looked at, so the count is 2.
  EXPECT_EQ(blind[4], "        2 file(s)              0 bytes");
  // The ending is this line, the grand total, the free space and then the two refusals, which
  // follow the listing in the child's text.
  EXPECT_EQ(lines[lines.size() - 5], "Total files listed:");
}

// Binding the root of the tree onto A/B makes a cycle: entering B would lead to A and B again
// without end. B is therefore listed but not opened.
TEST_F(DirTest, NeverWalksIntoAFolderMountedInsideItself) {
  Folder("A");
  Folder("A/B");
  File("A/B/under.txt", 1);
  const std::string root = root_;
  const auto [status, out] = RunInChild("C:\\/a /s", [&root] {
    // The child gets its own mount namespace, and its mounts are made private before the bind, so
    // that nothing spreads back to the system and the mount is gone when the child ends.
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(root.c_str(), (root + "/A/B").c_str(), nullptr, MS_BIND, nullptr) == 0;
  });
  // Status 3 stands for a preparation step that returned false, as happens where the process may
  // not create namespaces or mounts. That is a limit of the machine and not a failure of DIR.
  if (status == 3) GTEST_SKIP() << "no bind mount in a private namespace here";
  ASSERT_EQ(status, 0);
  const std::vector<std::string> lines = Lines(out);
  std::vector<std::string> blocks;
  for (const std::string& line : lines) {
    if (line.rfind(" Directory of ", 0) == 0) blocks.push_back(line);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{" Directory of C:\\", " Directory of C:\\A"}));
  // The root holds A, and A holds ".", ".." and B, which makes 4. The byte of under.txt is not in
  // the sum because the mount covers it and B is not walked.
  EXPECT_EQ(lines[lines.size() - 2], "        4 file(s)              0 bytes");
}

// A file system mounted inside the tree is listed as a folder but not walked into.
TEST_F(DirTest, StaysOnTheFileSystemItStartedOn) {
  Folder("Mounted");
  Folder("Plain");
  File("Plain/here.txt", 1);
  const std::string mount_point = Host("Mounted");
  const auto [status, out] = RunInChild("C:\\/a /s", [&mount_point] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tallygap-test", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
      return false;
    // Made after the mount, so the file lies on the new file system and not in the folder beneath
    // it. Its name in the output would prove that the walk had crossed over.
    const int fd = open((mount_point + "/inside.txt").c_str(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && close(fd) == 0;
  });
  if (status == 3) GTEST_SKIP() << "no tmpfs mount in a private namespace here";
  ASSERT_EQ(status, 0);
  const std::vector<std::string> lines = Lines(out);
  // The child returns plain text, so a Listing is put together from the text and its lines to let
  // EntryFor search it. The messages stay empty because they are not looked at here.
  EXPECT_NE(EntryFor({out, lines, {}}, "MOUNTED "), "(no entry MOUNTED )") << out;
  std::vector<std::string> blocks;
  for (const std::string& line : lines) {
    if (line.rfind(" Directory of ", 0) == 0) blocks.push_back(line);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{" Directory of C:\\", " Directory of C:\\PLAIN"}));
  EXPECT_EQ(out.find("INSIDE"), std::string::npos) << out;
}

// A folder of the same file system bound inside the tree is another mount: listed as a folder
// but not walked into, by the writer and by the workers alike. The tree is made in the child,
// on a file system in memory of its own; the names in its root make the workers start.
TEST_F(DirTest, ABindMountOfTheSameFileSystemIsNotEntered) {
  const std::string root = root_;
  const auto make_tree = [&root] {
    // A bind within one file system keeps the same device number on both sides, so comparing
    // devices alone would not notice this mount. That is what sets this case apart from a tmpfs
    // mounted over a folder.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tallygap-test", root.c_str(), "tmpfs", 0, "size=16m") != 0)
      return false;
    for (const char* folder : {"/Bound", "/Plain", "/Other", "/Outside"})
      if (mkdir((root + folder).c_str(), 0755) != 0) return false;
    for (const char* file : {"/Plain/here.txt", "/Other/there.txt", "/Outside/away.txt", "/r"}) {
      const int fd = open((root + file).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd < 0 || close(fd) != 0) return false;
    }
    // Hard links give the root many names at little cost: with "r" itself there are 16,384 of
    // them, all for one empty file.
    for (int i = 1; i < 16384; ++i)
      if (link((root + "/r").c_str(), (root + "/r" + std::to_string(i)).c_str()) != 0) return false;
    // Outside is bound at Bound, then hidden (/S without /A passes it by) as if it lay elsewhere.
    return mount((root + "/Outside").c_str(), (root + "/Bound").c_str(), nullptr, MS_BIND,
                 nullptr) == 0 &&
           rename((root + "/Outside").c_str(), (root + "/.outside").c_str()) == 0;
  };
  // Every round makes the tree afresh in its own child, since the mounts of the round before went
  // away with that child's namespace.
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    env_.Set("TALLYGAP_THREADS", threads);
    const auto [status, out] = RunInChild("C:\\/s", make_tree);
    if (status == 3) GTEST_SKIP() << "no tmpfs and bind mount in a private namespace here";
    ASSERT_EQ(status, 0);
    const std::vector<std::string> lines = Lines(out);
    EXPECT_NE(EntryFor({out, lines, {}}, "BOUND "), "(no entry BOUND )");
    std::vector<std::string> blocks;
    for (const std::string& line : lines) {
      if (line.rfind(" Directory of ", 0) == 0) blocks.push_back(line);
    }
    std::sort(blocks.begin(), blocks.end());  // the sub-folders come in directory order
    EXPECT_EQ(blocks, (std::vector<std::string>{" Directory of C:\\", " Directory of C:\\OTHER",
                                                " Directory of C:\\PLAIN"}));
    EXPECT_EQ(out.find("AWAY"), std::string::npos);
  }
}

// Links are followed for the facts shown but not for the walk. A link to a file shows the size of
// its target, a link to a folder shows <DIR>, and neither "up" nor "back" gets a block, which
// would otherwise repeat the tree endlessly.
TEST_F(DirTest, LinksAndSpecialFilesNeverLeadTheWalkAstray) {
  File("file", 10);
  Link("tofile", "file");
  Link("dangling", "nowhere");
  Link("loop", "loop");
  Link("up", ".");
  // Opening a pipe for reading waits for a writer, so a listing that opened its entries instead of
  // only looking at them would hang here.
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
  Folder("Sub");
  File("Sub/inner", 4);
  Link("Sub/back", "..");
  const Listing listing = Run("C:\\/a /s");
  EXPECT_TRUE(listing.messages.empty());
  // The first 26 columns end with the size. The rest is left out because the date of some entries,
  // such as the pipe, is the moment the test ran.
  EXPECT_EQ(EntryFor(listing, "TOFILE").substr(0, 26), "TOFILE                  10");
  // A link without a target and a link to itself both fail to resolve; they are still listed, as
  // files of 0 bytes, and raise no message.
  EXPECT_EQ(EntryFor(listing, "DANGLING").substr(0, 26), "DANGLING                 0");
  EXPECT_EQ(EntryFor(listing, "LOOP").substr(0, 26), "LOOP                     0");
  EXPECT_EQ(EntryFor(listing, "FIFO").substr(0, 26), "FIFO                     0");
  EXPECT_EQ(EntryFor(listing, "UP ").substr(0, 20), "UP             <DIR>");
  EXPECT_EQ(EntryFor(listing, "BACK").substr(0, 20), "BACK           <DIR>");
  std::vector<std::string> blocks;
  for (const std::string& line : listing.lines) {
    if (line.rfind(" Directory of ", 0) == 0) blocks.push_back(line);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{" Directory of C:\\", " Directory of C:\\SUB"}));
  // Files: file, tofile, dangling, loop, fifo, Sub/inner; directories: up, Sub, Sub's . and
  // .., back.
  EXPECT_EQ(listing.lines[listing.lines.size() - 2], "         6 file(s)             24 bytes");
  EXPECT_EQ(listing.lines.back(), "         5 dir(s) <free>");
}

// A control byte, each byte that is not valid UTF-8, and a character the DOS code page lacks
// become one underscore apiece. The snowman takes three bytes on the host but leaves one "_",
// while the two bytes 0xFF 0xFE leave two.
TEST_F(DirTest, ShowsUnprintableNamesWithStandInsAndKeepsTheColumns) {
  File("bad\x01name.txt", 1);
  File("\xff\xfe.bin", 2);
  File("tab\tname", 3);
  File("snow\xe2\x98\x83 man", 4);
  File("caf\xc3\xa9", 5);
  for (Personality personality : {k622, k95}) {
    const Listing listing = Run("C:\\/a /-s", personality);
    for (char c : listing.out) {
      // Plain char may be signed, in which case a code page byte such as 0x90 would be negative
      // and wrongly fail the test against 0x20.
      const auto byte = static_cast<unsigned char>(c);
      ASSERT_TRUE(byte >= 0x20 || c == '\r' || c == '\n') << "control byte " << int(byte);
    }
    // Entries start after three header lines, the heading and a blank line, and stop before the
    // two closing lines. None of the names has a hyphen, so the first one found is in the date:
    // column 30 in the 6.22 layout and 31 in the 95 layout, which puts one more space after the
    // size.
    for (std::size_t i = 5; i < listing.lines.size() - 2; ++i) {
      EXPECT_EQ(listing.lines[i].find('-') + 1, personality == k622 ? 30u : 31u)
          << listing.lines[i];
    }
  }
  const Listing windows = Run("C:\\/a /-s", k95);
  EXPECT_EQ(EntryFor(windows, "BAD_NA~1 TXT"),
            "BAD_NA~1 TXT             1  01-01-00 12:00a bad_name.txt");
  EXPECT_EQ(EntryFor(windows, "__~1     BIN"),
            "__~1     BIN             2  01-01-00 12:00a __.bin");
  EXPECT_EQ(EntryFor(windows, "TAB_NA~1"), "TAB_NA~1                 3  01-01-00 12:00a tab_name");
  EXPECT_EQ(EntryFor(windows, "SNOW_M~1"), "SNOW_M~1                 4  01-01-00 12:00a snow_ man");
  // The accented letter exists in the code page, so it is converted and not replaced: 0x82 is the
  // small letter in the long name and 0x90 the capital in the short one. CAF\x90 fits into eight
  // characters and needs no numeric tail.
  EXPECT_EQ(EntryFor(windows, "CAF\x90"), "CAF\x90                     5  01-01-00 12:00a caf\x82");
  // The short name shown reaches the file again.
  const Listing one = Run("C:\\BAD_NA~1.TXT/a /-s", k622);
  EXPECT_EQ(one.lines[5], "BAD_NA~1 TXT             1 01-01-00  12:00a");
}

// With commas the size would be 17 characters, more than its column can hold, so the entry drops
// them and its 13 digits end where smaller sizes end. The total line has room and keeps the
// commas.
TEST_F(DirTest, KeepsTheDateColumnForAFileOfTerabytes) {
  const int fd = open(Host("huge.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // The braces refuse a narrowing conversion, so a build with a 32-bit off_t would not compile
  // instead of making a file of the wrong size.
  const bool made = ftruncate(fd, off_t{5497558138880}) == 0;  // 5 TiB, sparse
  close(fd);
  if (!made) GTEST_SKIP() << "the file system refuses a sparse file of 5 TiB";
  // Setting the length changed the modification time, so the stamp has to follow it.
  Stamp("huge.dat", kJan2000);
  File("small.dat", 1);
  const Listing dos = Run("C:\\/a /-s", k622);
  EXPECT_EQ(EntryFor(dos, "HUGE"), "HUGE     DAT 5497558138880 01-01-00  12:00a");
  EXPECT_EQ(dos.lines[dos.lines.size() - 2], "        2 file(s) 5,497,558,138,881 bytes");
  const Listing windows = Run("C:\\/a /-s", k95);
  EXPECT_EQ(EntryFor(windows, "HUGE"), "HUGE     DAT 5497558138880  01-01-00 12:00a huge.dat");
  EXPECT_EQ(EntryFor(windows, "SMALL"), "SMALL    DAT             1  01-01-00 12:00a small.dat");
}

// The flag is already set when the command starts, yet some output is allowed: the bound of 4,100
// lines lies below the 5,000 entries, so it proves an early stop without demanding one at the
// first entry. A stopped listing must also print no count, which would be false.
TEST_F(DirTest, StopsEarlyWhenInterrupted) {
  Folder("many");
  for (int i = 0; i < 5000; ++i) File("many/f" + std::to_string(i), 0);
  volatile std::sig_atomic_t interrupted = 1;
  const Listing stopped = Run("C:\\MANY/a /-s", k95, &interrupted);
  EXPECT_LT(stopped.lines.size(), 4100u);
  EXPECT_EQ(std::count_if(
                stopped.lines.begin(), stopped.lines.end(),
                [](const std::string& line) { return line.find("file(s)") != std::string::npos; }),
            0);
  // The same run with the flag cleared lists the whole folder, which shows that the flag and
  // nothing else cut the first one short.
  interrupted = 0;
  const Listing whole = Run("C:\\MANY/a /-s", k95, &interrupted);
  EXPECT_EQ(whole.lines[whole.lines.size() - 2], "     5,000 file(s)              0 bytes");
}

// A redirect file that fills up part way through the walk: the error goes on to the caller
// and every folder the walk had open is closed again.
TEST_F(DirTest, OutputThatFailsPartWayLeavesNoFolderOpen) {
  class FullDisk : public CommandOutput {
   public:
    void Out(std::string_view) override { throw DosError(kDiskFull); }
    void Message(std::string_view) override {}
  };
  Folder("One");
  Folder("One/Two");
  // Each entry has 44 columns before its long name, then at least 241 characters and a line end,
  // some 287 bytes in all; 4,000 of them make about 1.15 million, past the 1,048,576 held. The
  // output is thus written, and fails, while the walk is still inside One/Two. The longest name is
  // 244 characters, under the usual limit of 255.
  const std::string long_name(240, 'n');  // 4,000 lines of them pass the 1 MiB the walk holds
  for (int i = 0; i < 4000; ++i) File("One/Two/" + long_name + std::to_string(i), 0);
  // Taken before the run and compared after it, so a descriptor still open from any level of the
  // walk shows as a difference.
  const auto before = OpenDescriptors();
  FullDisk output;
  CommandContext context{drives_, k95, output, nullptr};
  EXPECT_EQ(ErrorOf(context, "C:\\/a /s"), kDiskFull);
  EXPECT_EQ(OpenDescriptors(), before);
}

// The closing quote ends the target, so /a may follow without a space. Short names drop spaces,
// and a name changed that way gets a numeric tail even when it is short: "a b.txt" becomes
// AB~1.TXT.
TEST_F(DirTest, TakesQuotedTargetsAndSwitchesRightAfterThem) {
  Folder("My Files");
  File("My Files/a b.txt", 12);
  const Listing listing = Run("\"C:\\MY FILES\"/a /-w /-p /-o /-b /-s");
  EXPECT_TRUE(listing.messages.empty());
  EXPECT_EQ(listing.lines[3], " Directory of C:\\MYFILE~1");
  const std::string entry = "AB~1     TXT            12  01-01-00 12:00a a b.txt";
  EXPECT_EQ(EntryFor(listing, "AB~1"), entry);
  // The long name starts with "a " and cannot match AB*, so the entry is found through its short
  // name.
  EXPECT_EQ(EntryFor(Run("C:\\MYFILE~1\\AB*.*/a /-s"), "AB~1"), entry);
}

TEST_F(DirTest, SortsListsBareAndLowerCases) {
  File("b.txt", 2);
  File("a.txt", 3);
  File("c.dat", 1);
  Folder("Sub");
  File("Sub/d.txt", 4);
  EXPECT_EQ(Run("C:\\/B /ON").lines, (std::vector<std::string>{"a.txt", "b.txt", "c.dat", "Sub"}));
  // G puts folders ahead of files and N orders by name within each group, so SUB moves from last
  // place to first.
  EXPECT_EQ(Run("C:\\/B /OGN", k622).lines,
            (std::vector<std::string>{"SUB", "A.TXT", "B.TXT", "C.DAT"}));
  // The minus reverses the size order: a.txt with 3 bytes comes before b.txt with 2. /L then turns
  // the capitals of the 6.22 names into small letters.
  EXPECT_EQ(Run("C:\\*.TXT/B /O-S /L", k622).lines, (std::vector<std::string>{"a.txt", "b.txt"}));
  // Sorting works within one folder at a time, so D.TXT follows the matches of the root. The
  // folder Sub does not match *.TXT and has no line itself, but it is still searched.
  EXPECT_EQ(Run("C:\\*.TXT/B /S /ON", k622).lines,
            (std::vector<std::string>{"C:\\A.TXT", "C:\\B.TXT", "C:\\SUB\\D.TXT"}));
  const Listing lower = Run("C:\\A.TXT/L", k622);
  EXPECT_EQ(lower.lines[5], "a        txt             3 01-01-00  12:00a");
}

// The heading names the folder listed by the short names of its components, also when the
// target is a file in it.
TEST_F(DirTest, HeadsTheListingWithTheShortNamesOfItsFolder) {
  Folder("Long Folder");
  Folder("Long Folder/Inner Part");
  File("Long Folder/Inner Part/a.txt", 5);
  File("b.txt", 2);
  // The heading follows the three header lines. If the listing is shorter than that, the raw
  // output is returned, so the failed comparison prints what came out instead of reading past the
  // end.
  const auto heading = [&](const std::string& target) {
    const Listing listing = Run(target + " /a /-w /-p /-o /-b /-s");
    EXPECT_TRUE(listing.messages.empty()) << target << ": " << listing.out;
    return listing.lines.size() > 3 ? listing.lines[3] : listing.out;
  };
  const std::string folder = " Directory of C:\\LONGFO~1\\INNERP~1";
  // The same folder is reached by its long names, by short names in mixed case with a file, and by
  // a pattern; the heading must not depend on how the target was spelled.
  EXPECT_EQ(heading("\"C:\\LONG FOLDER\\INNER PART\""), folder);
  EXPECT_EQ(heading("C:\\LONGFO~1\\innerp~1\\A.TXT"), folder);
  EXPECT_EQ(heading("C:\\LONGFO~1\\INNERP~1\\*.TXT"), folder);
  EXPECT_EQ(heading("C:\\B.TXT"), " Directory of C:\\");
}

}  // namespace
}  // namespace host
