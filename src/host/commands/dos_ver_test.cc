// VER's report in both personalities.
#include "host/commands/dos_ver.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "support/captured_output.h"

namespace host {
namespace {

using Captured = test_support::CapturedOutput;

TEST(VerTest, ShortNamePersonalityIsMsDos622BetweenEmptyLines) {
  // The MS-DOS branch never appends the release, so "6.1.0" must not show.
  EXPECT_EQ(VerReport(Personality::kMsDos622, "6.1.0"), "\r\nMS-DOS Version 6.22\r\n\r\n");
}

TEST(VerTest, LongNamePersonalityBeginsWithWindows9AndNamesTheKernel) {
  EXPECT_EQ(VerReport(Personality::kWindows95, "6.1.0-26-amd64"),
            "\r\nWindows 95 compatible [TALLYGAP host layer on Linux 6.1.0-26-amd64]\r\n\r\n");
}

TEST(VerTest, WritesTheRunningKernelReleaseToStandardOutput) {
  DriveTable drives;
  Captured output;
  // Only the long-name report carries the release; the other would pass whatever Ver read.
  CommandContext context{drives, Personality::kWindows95, output};
  Ver(context, "");
  // Ver calls uname itself, so the expected text comes from a second call and matches on whichever
  // kernel runs the test.
  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  EXPECT_EQ(output.out, VerReport(Personality::kWindows95, name.release));
  EXPECT_EQ(output.messages, "");
}

}  // namespace
}  // namespace host
