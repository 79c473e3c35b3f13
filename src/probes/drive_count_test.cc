// The drive-count probe against c:\config.sys files of the in-memory host.
#include "probes/drive_count.h"

#include <gtest/gtest.h>

#include "host/dos_error.h"
#include "host/hosts/memory_host.h"

namespace probes {
namespace {

// Runs DriveCount against config files held by a MemoryHost and compares letter codes, 68 for D up
// to 90 for Z. The three tests separate its outcomes: parsed lines, a file that will not open,
// which falls back to 90, and a failure while reading, which has to come out as a DosError.
TEST(DriveCount, ReadsTheLastValidLastDriveLine) {
  struct Case {
    const char* name;
    const char* config;
    int expected;
  };
  // An expected 90 mostly means that the line was rejected; only the "Z" case sets it. The
  // G-then-C case gives 71, so an invalid later line leaves the earlier setting standing.
  static const Case kCases[] = {
      {"no LASTDRIVE line", "FILES=30\r\nBUFFERS=20\r\n", 90},
      {"empty file", "", 90},
      {"blanks and lower case", "  lastDrive  =  e  \r\n", 69},
      {"bare LF line ends", "DEVICE=HIMEM.SYS\nLASTDRIVE=F\n", 70},
      {"C is not offered", "LASTDRIVE=C\r\n", 90},
      {"a digit", "LASTDRIVE=5\r\n", 90},
      {"letter and colon", "LASTDRIVE=E:\r\n", 90},
      {"longer keyword", "LASTDRIVES=E\r\n", 90},
      {"another word first", "REM LASTDRIVE=E\r\n", 90},
      {"tab is no blank", "\tLASTDRIVE=E\r\n", 90},
      {"tab after the letter", "LASTDRIVE=E\t\r\n", 90},
      {"later valid line wins", "LASTDRIVE=E\r\nLASTDRIVE=G\r\n", 71},
      {"later invalid line is skipped", "LASTDRIVE=G\r\nLASTDRIVE=C\r\n", 71},
      {"Z", "LASTDRIVE=Z\r\n", 90},
      {"D", "LASTDRIVE=d\r\n", 68},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    host::MemoryHost host;
    host.PutFile("c:\\config.sys", c.config);
    EXPECT_EQ(DriveCount(host), c.expected);
  }
}

TEST(DriveCount, AFileThatCannotBeOpenedGivesZ) {
  host::MemoryHost missing;
  EXPECT_EQ(DriveCount(missing), 90);

  host::MemoryHost refused;
  // The content would give 69, so a result of 90 can only come from the refused open.
  refused.PutFile("c:\\config.sys", "LASTDRIVE=E\r\n");
  refused.Fail(host::MemoryHost::Op::kOpenLines, "c:\\config.sys", host::kPermissionDenied);
  EXPECT_EQ(DriveCount(refused), 90);
}

TEST(DriveCount, AReadErrorReachesTheTrap) {
  host::MemoryHost host;
  host.PutFile("c:\\config.sys", "LASTDRIVE=E\r\n");
  host.Fail(host::MemoryHost::Op::kReadLine, "c:\\config.sys", host::kDeviceIoError);
  try {
    DriveCount(host);
    // Without this, a swallowed read error would let the test pass.
    FAIL() << "no error raised";
  } catch (const host::DosError& error) {
    EXPECT_EQ(error.number, host::kDeviceIoError);
  }
}

}  // namespace
}  // namespace probes
