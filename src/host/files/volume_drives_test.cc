// Drives mapped onto FAT images: the drive table, DOS paths on the volume and the file
// operations, which may read but never write.
#include <gtest/gtest.h>

#include "host/dos_error.h"
#include "host/fat/fat_paths.h"
#include "host/files/real_files.h"
#include "host/host.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::ErrorOf;
using test_support::FatImage;
using test_support::ScopedEnvironment;
using test_support::TempTree;

// Each test starts with drive F on a freshly made image and no other drive or partition variable
// set. A test changes variables first and builds its DriveTable afterwards, because the table
// takes them in when FromEnvironment runs.
class FatDriveTest : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP leaves SetUp at once and the test body is not run, so no test meets a null
    // image_.
    if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
    // Mappings in the shell that runs the tests would otherwise join the table: a drive H there,
    // for instance, would break the check that F is the last letter.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      env_.Set(std::string("TALLYGAP_DRIVE_") + letter, nullptr);
      env_.Set(std::string("TALLYGAP_PARTITION_") + letter, nullptr);
    }
    env_.Set("HOME", home_.root().c_str());
    image_ = std::make_unique<FatImage>(16, 8192, 1, "PHOTOS");
    image_->MakeFolder("::/My Documents");
    image_->Put("::/My Documents/Letter to Anna.txt", "Dear Anna\r\nline two\r\n");
    image_->Put("::/README.TXT", "read me");
    env_.Set("TALLYGAP_DRIVE_F", image_->path().c_str());
  }
  // Builds a table only to see whether it is refused. An empty result means that it was accepted;
  // an exception other than HostFailure passes through and fails the test.
  std::string RefusalOf() {
    try {
      DriveTable::FromEnvironment();
    } catch (const HostFailure& failure) {
      return failure.message;
    }
    return "";
  }

  ScopedEnvironment env_;
  TempTree home_{"home"};
  std::unique_ptr<FatImage> image_;
};

TEST_F(FatDriveTest, AnImageIsADriveWithItsPathsCaseBlind) {
  const DriveTable drives = DriveTable::FromEnvironment();
  ASSERT_NE(drives.Fat('F'), nullptr);
  // A letter without an image gives null here, not an error.
  EXPECT_EQ(drives.Fat('C'), nullptr);
  EXPECT_EQ(drives.Root('f'), image_->path());
  EXPECT_EQ(drives.LastLetter(), 'F');
  struct Case {
    const char* dos_path;
    bool found;
    bool parent_found;
    const char* path;
  };
  for (const Case& c : {
           // Long and short names lead to one path spelled in short names, so "my documents" and
           // "MYDOCU~1" both end as "\MYDOCU~1". A trailing dot is dropped, and ".." at the root
           // stays at the root. What is not found keeps the spelling it was asked with, and a file
           // used as a folder counts as a missing parent.
           Case{"F:", true, true, "\\"},
           Case{"f:\\my documents\\letter to anna.TXT", true, true, "\\MYDOCU~1\\LETTER~1.TXT"},
           Case{"F:\\MYDOCU~1\\LETTER~1.TXT", true, true, "\\MYDOCU~1\\LETTER~1.TXT"},
           Case{"F:/readme.txt.", true, true, "\\README.TXT"},
           Case{"F:\\..\\..\\README.TXT", true, true, "\\README.TXT"},
           Case{"F:\\My Documents\\..\\readme.txt", true, true, "\\README.TXT"},
           Case{"F:\\missing.txt", false, true, "\\missing.txt"},
           Case{"F:\\gone\\x.txt", false, false, "\\gone\\x.txt"},
           Case{"F:\\README.TXT\\x", false, false, "\\README.TXT\\x"},
       }) {
    SCOPED_TRACE(c.dos_path);
    const HostPath where = Resolve(drives, c.dos_path);
    EXPECT_TRUE(where.drive_found);
    // An ASSERT, because the checks below dereference the volume.
    ASSERT_TRUE(where.volume);
    EXPECT_EQ(where.volume->fat, drives.Fat('F'));
    EXPECT_EQ(where.found, c.found);
    EXPECT_EQ(where.parent_found, c.parent_found);
    EXPECT_EQ(where.volume->path, c.path);
    EXPECT_EQ(where.path, "");  // no Linux path stands for it
  }
}

TEST_F(FatDriveTest, FilesReadButNeverWrite) {
  const DriveTable drives = DriveTable::FromEnvironment();
  const RealFiles files(drives);
  auto lines = files.OpenLines("F:\\My Documents\\Letter to Anna.txt");
  EXPECT_EQ(lines->ReadLine(), "Dear Anna");
  EXPECT_EQ(lines->ReadLine(), "line two");
  // The CR LF that closes the last line does not start an empty third one.
  EXPECT_TRUE(lines->AtEnd());
  EXPECT_EQ(files.ReadBytes("F:\\README.TXT"), "read me");
  EXPECT_TRUE(files.Exists("F:\\readme.txt"));
  EXPECT_FALSE(files.Exists("F:\\My Documents"));
  EXPECT_FALSE(files.Exists("F:\\nothing"));
  // The three refusals differ: a missing name in an existing folder, a missing folder on the way,
  // and a name that is itself a folder.
  EXPECT_EQ(ErrorOf([&] { files.OpenLines("F:\\nothing"); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenLines("F:\\no\\thing"); }), kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenLines("F:\\My Documents"); }), kPathFileAccessError);
  // Reading bytes would create a missing file empty, which this volume cannot do, so the error is
  // the refused write and not a missing file.
  EXPECT_EQ(ErrorOf([&] { files.ReadBytes("F:\\nothing"); }), kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { files.Create("F:\\NEW.TXT"); }), kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { files.Create("F:\\README.TXT"); }), kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { files.Append("F:\\README.TXT"); }), kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { files.Delete("F:\\README.TXT"); }), kPermissionDenied);
  // Create empties a file, so a refusal that came too late would show here as lost text.
  EXPECT_EQ(files.ReadBytes("F:\\README.TXT"), "read me");  // untouched
}

TEST_F(FatDriveTest, APartitionChosenByItsVariable) {
  const std::string disk = test_support::PartitionedDisk(home_);
  env_.Set("TALLYGAP_DRIVE_G", disk.c_str());
  // Without the variable the table finds the volume in partition 2 by itself, so both rounds
  // expect the same label. The cast gives the list a single element type, which a bare nullptr
  // beside a string would not.
  for (const char* partition : {static_cast<const char*>(nullptr), "2"}) {
    env_.Set("TALLYGAP_PARTITION_G", partition);
    const DriveTable drives = DriveTable::FromEnvironment();
    EXPECT_EQ(drives.Fat('G')->label(), "PART2");
    EXPECT_EQ(RealFiles(drives).ReadBytes("G:\\inside.txt"), "inside");
  }
  // A partition named outright is not swapped for another: 1 is refused although 2 holds a volume.
  env_.Set("TALLYGAP_PARTITION_G", "1");
  EXPECT_EQ(RefusalOf(),
            "TALLYGAP_DRIVE_G names a file that holds no readable FAT or exFAT volume: " + disk +
                " (partition 1 is empty)");
}

TEST_F(FatDriveTest, RefusalsAtTheStartNameTheVariableAndTheFile) {
  home_.Put("notfat.img", std::string(8192, 'x'));
  env_.Set("TALLYGAP_DRIVE_G", home_.Path("notfat.img").c_str());
  EXPECT_EQ(RefusalOf(),
            "TALLYGAP_DRIVE_G names a file that holds no readable FAT or exFAT volume: " +
                home_.Path("notfat.img") + " (no FAT boot sector)");
  // With G still set, its refusal could be the one reported instead of that of F.
  env_.Set("TALLYGAP_DRIVE_G", nullptr);
  env_.Set("TALLYGAP_PARTITION_F", "5");
  EXPECT_EQ(RefusalOf(), "TALLYGAP_PARTITION_F must be 1, 2, 3 or 4: 5");
  // 2 is within the range, but the image is one volume without a partition table, so the choice is
  // refused, not ignored.
  env_.Set("TALLYGAP_PARTITION_F", "2");
  EXPECT_EQ(RefusalOf(),
            "TALLYGAP_DRIVE_F names a file that holds no readable FAT or exFAT volume: " +
                image_->path() + " (no partition table: the file is one volume)");
  env_.Set("TALLYGAP_PARTITION_F", nullptr);
  // The same image is accepted as F, so the refusal comes from the letter alone.
  env_.Set("TALLYGAP_DRIVE_C", image_->path().c_str());
  EXPECT_EQ(RefusalOf(), "TALLYGAP_DRIVE_C must name a folder, not a disk image: " +
                             image_->path() + " (drive C: holds the scratch files and the log)");
}

}  // namespace
}  // namespace host
