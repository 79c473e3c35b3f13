// The cluster-size detection on genuine and edge disk-check reports, and its failures passed
// over one operation at a time.
#include "probes/cluster_detection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/hosts/memory_host.h"
#include "support/samples.h"

namespace probes {
namespace {

using host::MemoryHost;

using test_support::Sample;

// The trap the detection runs under, as far as it matters here: every failure is passed over.
run::Outcome PassOver(run::Run&, int) {
  return {.kind = run::OutcomeKind::kPassover};
}

// Each test scripts the report for one exact command, runs the detection under a handler that
// passes every error over, and then looks at the size, the settings and what the host recorded.
class ClusterDetectionTest : public ::testing::Test {
 protected:
  float Detect(const std::string& report, const char* target = "C:\\DATA") {
    // The first two characters of the target are its drive, so "C:\DATA" gives "chkdsk C: >
    // c:\tempchk.tm~". The report is tied to that text.
    host_.OnCommand(std::string("chkdsk ") + std::string(target, 2) + " > c:\\tempchk.tm~",
                    {report, "", {}});
    run_.settings.target = target;
    run_.settings.cmdmode = true;
    return DetectClusterSize(run_);
  }

  MemoryHost host_;
  run::Run run_{.host = host_, .trap = run::Trap::cmdlinerr, .handle_error = PassOver};
};

TEST_F(ClusterDetectionTest, Reports) {
  struct Case {
    std::string name;
    std::string report;
    float size;
  };
  // A unit line must end in lower-case "unit" once trimmed, so "Unit" and "unit." are passed over
  // and the third line gives 16384. Without a unit line the last line decides: "512 bytes" gives
  // 512, but "Invalid drive" gives 0 although a number stood above it. A figure then counts only
  // if it is whole, at least 1 and within single precision.
  const Case cases[] = {
      {"MS-DOS 4.01", Sample("chkdsk-msdos401-1.txt"), 1024},
      {"MS-DOS 5.0", Sample("chkdsk-msdos50-1.txt"), 1024},
      {"MS-DOS 6.0 help", Sample("chkdsk-msdos60-helpdoc-1.txt"), 2048},
      {"MS-DOS 6.22 with lost chains", Sample("chkdsk-msdos622-1.txt"), 1024},
      {"separators and blanks", "\r\n   32,768 bytes in each allocation unit   \r\n", 32768},
      {"capital Unit and full stop skipped",
       "  4,096 bytes in each allocation Unit\r\n  8,192 bytes in each allocation unit.\r\n"
       "  16,384 bytes in each allocation unit\r\n      7 available\r\n",
       16384},
      {"first unit line wins",
       "  2,048 bytes in each allocation unit\r\n  4,096 bytes in each allocation unit\r\n", 2048},
      {"no unit line: the last line's number", "Volume X\r\n   512 bytes\r\n", 512},
      {"no unit line, last line a word", "     4,096 bytes free\r\nInvalid drive\r\n", 0},
      {"empty report", "", 0},
      // Figures that no allocation unit can be count as not found.
      {"negative unit", "  -4,096 bytes in each allocation unit\r\n", 0},
      {"fraction of a byte", "  .5 bytes in each allocation unit\r\n", 0},
      {"below single precision", "  1E-45 bytes in each allocation unit\r\n", 0},
      {"whole with a fraction", "  4096.5 bytes in each allocation unit\r\n", 0},
      {"beyond single precision", "  1E300 bytes in each allocation unit\r\n", 0},
      {"no unit line, a fraction last", "Volume X\r\n   0.25 bytes\r\n", 0},
      {"one byte", "  1 bytes in each allocation unit\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host is shared by all cases, so earlier deletions would otherwise pile up in the list
    // compared below.
    host_.deleted.clear();
    EXPECT_EQ(Detect(c.report), c.size);
    // The setting follows the result even when that is 0, so a size from the case before cannot
    // linger.
    EXPECT_EQ(run_.settings.actualcluster, c.size);
    // The report file goes exactly once per case, also when the report was empty or its figure was
    // refused.
    EXPECT_EQ(host_.deleted, std::vector<std::string>{"C:\\TEMPCHK.TM~"});
  }
}

// Only the drive of the target is examined.
TEST_F(ClusterDetectionTest, DriveOfTheTarget) {
  EXPECT_EQ(Detect("   8,192 bytes in each allocation unit\r\n", "E:\\DATA\\X.TXT"), 8192);
  // One command in all, with the directory and file name of the target left out.
  EXPECT_EQ(host_.commands, std::vector<std::string>{"chkdsk E: > c:\\tempchk.tm~"});
}

// Each failing operation is passed over; the search still ends and finds nothing.
TEST_F(ClusterDetectionTest, FailuresArePassedOver) {
  struct Case {
    const char* name;
    MemoryHost::Op op;
    int error;
    float size;
  };
  // The first three failures leave no line to take a number from, so the result is 0. A line that
  // cannot be read must also not keep the search waiting for its end. The deletion comes after the
  // size has been read, so its failure leaves 4096 standing.
  const Case cases[] = {
      {"command fails", MemoryHost::Op::kRun, 57, 0},
      {"report cannot be opened", MemoryHost::Op::kOpenLines, 70, 0},
      {"line cannot be read", MemoryHost::Op::kReadLine, 57, 0},
      {"report cannot be deleted", MemoryHost::Op::kDelete, 70, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case, so that one case's failure does not carry over into the next.
    MemoryHost host;
    host.OnCommand("chkdsk C: > c:\\tempchk.tm~",
                   {"  4,096 bytes in each allocation unit\r\n", "", {}});
    host.Fail(c.op, "", c.error);
    run::Run run{.host = host, .trap = run::Trap::cmdlinerr, .handle_error = PassOver};
    run.settings.target = "C:\\";
    run.settings.cmdmode = true;
    EXPECT_EQ(DetectClusterSize(run), c.size);
    // Passing an error over is silent: nothing reaches the output.
    EXPECT_EQ(host.out, "");
  }
}

}  // namespace
}  // namespace probes
