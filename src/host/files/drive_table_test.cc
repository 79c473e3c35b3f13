// The drive table from the environment and DOS paths resolved against a temporary tree.
#include "host/files/drive_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/names/short_names.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::ScopedEnvironment;

// Checks the drive table built from environment variables and the resolving of DOS paths against
// real files in a temporary tree. The fixture first clears the variable of each drive letter, so a
// test starts from the defaults and adds only the mappings it needs. HOME is not cleared, so the
// tests that build the table from the environment set it themselves. The resolving tests map C:
// onto the tree directly and compare whole host paths below its root.
class DriveTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      env_.Set(std::string("TALLYGAP_DRIVE_") + letter, nullptr);
  }
  void Folder(const std::string& relative) {
    // Makes one level only, so a parent has to be made before its child. A failed ASSERT leaves
    // just this helper; the test itself runs on.
    ASSERT_EQ(mkdir((root_ + "/" + relative).c_str(), 0755), 0) << relative;
  }
  void File(const std::string& relative) {
    const int fd = open((root_ + "/" + relative).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << relative;
    close(fd);
  }

  test_support::TempTree tree_{"drives"};
  // Initialised from tree_, so it must stay declared after it.
  const std::string root_ = tree_.root();
  ScopedEnvironment env_;
};

TEST_F(DriveTableTest, MapsTheVariablesWithDefaultsForCAndD) {
  Folder("home");
  Folder("e");
  env_.Set("HOME", (root_ + "/home").c_str());
  env_.Set("TALLYGAP_DRIVE_E", (root_ + "/e").c_str());
  const DriveTable drives = DriveTable::FromEnvironment();
  EXPECT_EQ(drives.Root('C'), root_ + "/home");
  EXPECT_EQ(drives.Root('d'), "/");
  EXPECT_EQ(drives.Root('E'), root_ + "/e");
  EXPECT_FALSE(drives.Has('A'));
  EXPECT_FALSE(drives.Has('F'));
  // An unmapped letter gives an empty root rather than an error.
  EXPECT_EQ(drives.Root('F'), "");
  EXPECT_EQ(drives.LastLetter(), 'E');
  EXPECT_EQ(ConfigSysAnswer(drives), "LASTDRIVE=E\r\n");

  // HOME still names the other folder here, so this shows that the drive's own variable wins over
  // it.
  env_.Set("TALLYGAP_DRIVE_C", (root_ + "/e").c_str());
  env_.Set("TALLYGAP_DRIVE_D", (root_ + "/home").c_str());
  const DriveTable mapped = DriveTable::FromEnvironment();
  EXPECT_EQ(mapped.Root('C'), root_ + "/e");
  EXPECT_EQ(mapped.Root('D'), root_ + "/home");
}

TEST_F(DriveTableTest, RefusesAMappingToAMissingFolderInOneLine) {
  env_.Set("HOME", root_.c_str());
  // While G: is the bad one, HOME is still the valid folder set above, so the refusal can only
  // come from the variable under test.
  for (const char* variable : {"TALLYGAP_DRIVE_G", "HOME"}) {
    SCOPED_TRACE(variable);
    ScopedEnvironment local;
    local.Set(variable, (root_ + "/nowhere").c_str());
    try {
      DriveTable::FromEnvironment();
      ADD_FAILURE() << "no HostFailure";
    } catch (const HostFailure& failure) {
      EXPECT_EQ(failure.message.find('\n'), std::string::npos);
      EXPECT_NE(failure.message.find(variable), std::string::npos) << failure.message;
      EXPECT_NE(failure.message.find(root_ + "/nowhere"), std::string::npos) << failure.message;
    }
  }
}

// What stands at a drive's name instead of a folder is named in the refusal.
TEST_F(DriveTableTest, RefusesWhatIsNeitherAFolderNorAVolumeByItsKind) {
  env_.Set("HOME", root_.c_str());
  // Nothing opens the other end, so a plain blocking open of this pipe would hang the test instead
  // of failing it.
  ASSERT_EQ(mkfifo((root_ + "/pipe").c_str(), 0600), 0);
  File("file");
  const struct {
    const char* variable;
    std::string value;
    std::string message;
  } kCases[] = {
      {"TALLYGAP_DRIVE_F", "/dev/null",
       "TALLYGAP_DRIVE_F names a character device, neither a folder, a disk image nor a block "
       "device: /dev/null"},
      {"TALLYGAP_DRIVE_F", root_ + "/pipe",
       "TALLYGAP_DRIVE_F names a named pipe, neither a folder, a disk image nor a block device: " +
           root_ + "/pipe"},
      {"TALLYGAP_DRIVE_C", "/dev/null",
       "TALLYGAP_DRIVE_C names a character device, neither a folder, a disk image nor a block "
       "device: /dev/null"},
      {"HOME", "/dev/null",
       "HOME names a character device, neither a folder, a disk image nor a block device: "
       "/dev/null (drive C: is mapped there)"},
      {"HOME", root_ + "/file",
       "HOME names a file, not a folder: " + root_ + "/file (drive C: is mapped there)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.variable + (" " + c.value));
    // Set anew for each case: the HOME cases expect HOME to be blamed, so the TALLYGAP_DRIVE_C of
    // an earlier case must no longer be in force.
    ScopedEnvironment local;
    local.Set(c.variable, c.value.c_str());
    try {
      DriveTable::FromEnvironment();
      ADD_FAILURE() << "no HostFailure";
    } catch (const HostFailure& failure) {
      EXPECT_EQ(failure.message, c.message);
    }
  }
}

TEST_F(DriveTableTest, LastLetterIsDAtTheLeast) {
  DriveTable drives;
  drives.Map('C', "/tmp");
  EXPECT_EQ(drives.LastLetter(), 'D');
  EXPECT_EQ(ConfigSysAnswer(drives), "LASTDRIVE=D\r\n");
  drives.Map('z', "/tmp");
  EXPECT_EQ(drives.LastLetter(), 'Z');
}

TEST_F(DriveTableTest, ResolvesCaseBlindByShortNameAndLexically) {
  Folder("Data");
  File("Data/Long File Name.txt");
  File("Data/readme.TXT");
  Folder("Data/Sub");
  Folder("caf\xc3\xa9");
  DriveTable drives;
  drives.Map('C', root_);
  // An empty path is the root itself. In the case with three "..", the first removes "data" and
  // the other two stop at the root, so DATA and sub resolve to /Data/Sub. README.TXT\X has no
  // parent found because README.TXT exists but is no directory. Byte 0x90 is a capital E acute in
  // code page 437 and matches the small one in the UTF-8 name.
  static const struct {
    const char* dos;
    const char* path;  // below the root
    bool found;
    bool parent_found;
  } kCases[] = {
      {"C:\\Data\\readme.TXT", "/Data/readme.TXT", true, true},
      {"c:\\DATA\\README.TXT", "/Data/readme.TXT", true, true},
      {"C:\\DATA\\LONGFI~1.TXT", "/Data/Long File Name.txt", true, true},
      {"C:\\data\\long file name.TXT", "/Data/Long File Name.txt", true, true},
      {"C:\\data\\..\\..\\..\\DATA\\.\\sub", "/Data/Sub", true, true},
      {"\\DATA\\NOPE.TXT", "/Data/NOPE.TXT", false, true},
      {"DATA/SUB", "/Data/Sub", true, true},
      {"C:\\NOPE\\x", "/NOPE/x", false, false},
      {"C:\\DATA\\README.TXT\\X", "/Data/readme.TXT/X", false, false},
      {"C:\\CAF\x90", "/caf\xc3\xa9", true, true},
      {"C:", "", true, true},
      {"C:\\..", "", true, true},
      {"", "", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dos);
    const HostPath resolved = Resolve(drives, c.dos);
    // Holds for the cases without a letter too, as the current drive is C:.
    EXPECT_EQ(resolved.drive, 'C');
    EXPECT_TRUE(resolved.drive_found);
    EXPECT_EQ(resolved.path, root_ + c.path);
    EXPECT_EQ(resolved.found, c.found);
    EXPECT_EQ(resolved.parent_found, c.parent_found);
  }
  const HostPath absent = Resolve(drives, "q:\\DATA");
  // The letter is reported in upper case even when no such drive is mapped.
  EXPECT_EQ(absent.drive, 'Q');
  EXPECT_FALSE(absent.drive_found);
  EXPECT_FALSE(absent.found);
}

TEST_F(DriveTableTest, AnExactMatchWinsOverOneThatDiffersInCase) {
  Folder("d");
  // The three names differ only in case, so the temporary tree has to be on a case-sensitive file
  // system.
  File("d/Name.txt");
  File("d/name.TXT");
  File("d/NAME.TXT");
  DriveTable drives;
  drives.Map('C', root_);
  EXPECT_EQ(Resolve(drives, "C:\\D\\NAME.TXT").path, root_ + "/d/NAME.TXT");
  EXPECT_EQ(Resolve(drives, "C:\\D\\name.TXT").path, root_ + "/d/name.TXT");
  // Without an exact match the first in directory order wins.
  const int fd = open((root_ + "/d").c_str(), O_RDONLY | O_DIRECTORY);
  // The order is the host file system's own, so it is read here rather than assumed. All three
  // names match name.txt when case is ignored, so whichever comes first is the expected one.
  NameList names;
  ASSERT_TRUE(ReadDirectory(fd, names));
  close(fd);
  EXPECT_EQ(Resolve(drives, "C:\\D\\name.txt").path, root_ + "/d/" + std::string(names.Name(0)));
  // The short names DIR shows reach the entries they stand for: NAME.TXT the one in upper
  // case, NAME~1.TXT the first of the others.
  std::string first_other;
  // With the order NAME.TXT, name.TXT, Name.txt, this skips the first and stops at name.TXT.
  for (std::size_t i = 0; i < names.size() && first_other.empty(); ++i) {
    if (names.Name(i) != "NAME.TXT") first_other = names.Name(i);
  }
  EXPECT_EQ(Resolve(drives, "C:\\D\\NAME~1.TXT").path, root_ + "/d/" + first_other);
}

}  // namespace
}  // namespace host
