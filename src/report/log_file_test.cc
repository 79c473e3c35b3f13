// The results log on the in-memory host: the header, the entries and when they are left out.
#include "report/log_file.h"

#include <gtest/gtest.h>

#include "host/dos_error.h"
#include "host/hosts/memory_host.h"
#include "report/results_table.h"

namespace report {
namespace {

// Drives the results log through one Run bound to an in-memory host with a fixed clock. The tests
// cover the header, the text of a single entry and the conditions for appending one. Expected
// tables are built with LogTableLines from the same totals, so these tests check what surrounds
// the table rather than its figures.
class LogFileTest : public ::testing::Test {
 protected:
  // Single-digit month, day, hour, minute and second make the header show its zero padding.
  LogFileTest() { host_.now = {2026, 3, 7, 9, 5, 3}; }

  // The fallback text makes an absent log fail as a plain mismatch.
  std::string Log() const { return host_.File("c:\\tallygap.log").value_or("<missing>"); }
  std::string Table() const {
    std::string text;
    for (const std::string& line : LogTableLines(run_.totals)) text += line + "\r\n";
    return text;
  }

  // Must stay declared before `run_`, whose initializer uses it; members are initialized in
  // declaration order.
  host::MemoryHost host_;
  run::Run run_{.host = host_, .trap = run::Trap::logerr};
};

constexpr char kHeader[] =
    "                  TALLYGAP 2.2 ---- Log of Results\r\n"
    "Date: 03-07-2026\r\n"
    "Time: 09:05:03\r\n"
    "\r\n";

TEST_F(LogFileTest, StartLogReplacesAnOldLogWithTheHeader) {
  host_.PutFile("\\tallygap.log", "an earlier run's log\r\n");
  StartLog(run_);
  EXPECT_EQ(Log(), kHeader);
  EXPECT_TRUE(run_.settings.logready);
}

TEST_F(LogFileTest, AHeaderThatCannotBeWrittenRaisesAndLeavesTheLogNotReady) {
  host_.Fail(host::MemoryHost::Op::kCreate, "\\tallygap.log", host::kPermissionDenied);
  try {
    StartLog(run_);
    FAIL() << "no error raised";
  } catch (const host::DosError& error) {
    EXPECT_EQ(error.number, host::kPermissionDenied);
  }
  // `logready` may be set only once the header is written, since WriteEntry relies on it to decide
  // whether to append.
  EXPECT_FALSE(run_.settings.logready);
}

TEST_F(LogFileTest, EntryLinesFollowTheTargetSizeAndMode) {
  struct Case {
    const char* name;
    std::string targetshown;
    float clustersize, actualcluster;
    bool allsubdirs, nosubdirs;
    std::string head;
    std::uint64_t foldersleftout = 0;
  };
  const std::string fifty(50, 'X');
  // "(actual size)" appears only where both cluster sizes agree; otherwise the size line ends in a
  // blank. A target of 51 characters is cut to 48 plus "..", which brings it back to 50.
  const Case kCases[] = {
      {"drive at its actual size", "C:", 4096, 4096, false, false,
       "Drive:\\path\\directory ... C:\r\nCluster size (bytes) .... 4096 (actual size)\r\n\r\n"},
      {"another size, all sub-dirs", "D:", 32768, 4096, true, false,
       "Drive:\\path\\directory ... D:\r\nCluster size (bytes) .... 32768 \r\n"
       "All sub-dirs mode...\r\n\r\n"},
      {"no size detected, no sub-dirs", "C:\\DATA", 16384, 0, false, true,
       "Drive:\\path\\directory ... C:\\DATA\r\nCluster size (bytes) .... 16384 \r\n"
       "No sub-dirs mode...\r\n\r\n"},
      {"50 characters written whole", fifty, 2048, 2048, false, false,
       "Drive:\\path\\directory ... " + fifty +
           "\r\nCluster size (bytes) .... 2048 (actual size)\r\n\r\n"},
      {"51 characters cut to 48 and ..", fifty + "Y", 2048, 2048, false, false,
       "Drive:\\path\\directory ... " + fifty.substr(0, 48) +
           "..\r\nCluster size (bytes) .... 2048 (actual size)\r\n\r\n"},
      {"folders left out", "C:", 4096, 4096, false, false,
       "Drive:\\path\\directory ... C:\r\nCluster size (bytes) .... 4096 (actual size)\r\n"
       "Folders left out (unreadable) 3\r\n\r\n",
       3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every setting the cases vary is assigned each time, because `run_` is shared and an earlier
    // case's mode would otherwise carry over.
    run_.settings.targetshown = c.targetshown;
    run_.settings.clustersize = c.clustersize;
    run_.settings.actualcluster = c.actualcluster;
    run_.settings.allsubdirs = c.allsubdirs;
    run_.settings.nosubdirs = c.nosubdirs;
    run_.settings.foldersleftout = c.foldersleftout;
    EXPECT_EQ(LogEntry(run_), c.head + Table());
  }
}

TEST_F(LogFileTest, EntriesAreAppendedOnlyWhileTheLogIsReadyAndNotForARedraw) {
  run_.settings.targetshown = "C:";
  run_.settings.clustersize = 4096;
  // One short file wasting 4095 of its 4096 bytes, so the table holds nonzero figures.
  run_.totals.shortcount = 1;
  run_.totals.shortwasted = 4095;
  run_.totals.shortallocated = 4096;
  run_.totals.allcount = 1;
  run_.totals.allallocated = 4096;

  WriteEntry(run_);  // no header written yet
  EXPECT_FALSE(host_.File("\\tallygap.log"));

  StartLog(run_);
  WriteEntry(run_);
  // The totals stay as they were; the flag alone has to suppress this entry.
  run_.settings.redraw = true;  // the same figures shown again
  WriteEntry(run_);
  run_.settings.redraw = false;
  run_.settings.clustersize = 8192;
  WriteEntry(run_);
  const std::string second = LogEntry(run_);
  // Two entries are expected from four WriteEntry calls: the one before the header and the redraw
  // leave nothing. `actualcluster` is not set here, so 4096 is written without "(actual size)".
  EXPECT_EQ(Log(), std::string(kHeader) +
                       "Drive:\\path\\directory ... C:\r\n"
                       "Cluster size (bytes) .... 4096 \r\n\r\n" +
                       Table() + second);
}

}  // namespace
}  // namespace report
