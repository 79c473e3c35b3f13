// CHKDSK's report: the genuine layout, and figures from a real file system.
#include "host/commands/dos_chkdsk.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/captured_output.h"
#include "support/samples.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using Captured = test_support::CapturedOutput;

// Every line of the report but the first empty one appears in the genuine MS-DOS 6.22 report
// of the same disk, byte for byte.
TEST(ChkdskTest, ReportLinesMatchTheGenuineReport) {
  const std::string genuine = test_support::Sample("chkdsk-msdos622-1.txt");
  ASSERT_FALSE(genuine.empty());
  // 354 units of 1024 bytes make 362496, and 350 make 358400. The last two members, the volume
  // line and the contents, stay empty.
  DiskFigures figures{362496, 358400, 1024, 354, 350, 0x391DC945, {}, {}};
  const std::string report = ChkdskReport(figures);
  ASSERT_EQ(report.substr(0, 2), "\r\n");
  std::istringstream lines(report.substr(2));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    // getline strips only the LF, so the CR must still be there. It is then removed because the
    // sample is searched with bare LF line ends.
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    EXPECT_NE(genuine.find("\n" + line + "\n"), std::string::npos);
    ++count;
  }
  // Serial, total, available, unit size, total units and available units; without this count a
  // report that lost lines would still pass the loop.
  EXPECT_EQ(count, 6);
}

// 4,000,000,000,000 takes 17 characters, so the column widens from 13 to 17 and smaller figures
// gain blanks: 6 before 976,562,500 and 16 before 0.
TEST(ChkdskTest, FiguresTooWideForTheColumnMoveItForAll) {
  DiskFigures figures{4000000000000, 0, 4096, 976562500, 0, 0, {}, {}};
  const std::string report = ChkdskReport(figures);
  EXPECT_NE(report.find("\r\n4,000,000,000,000 bytes total disk space\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n      976,562,500 total allocation units on disk\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("\r\n                0 bytes available on disk\r\n"), std::string::npos);
}

std::string LineWith(const std::string& text, std::string_view words) {
  const std::size_t at = text.find(words);
  if (at == std::string::npos) return "(none)";
  // For a match on the first line rfind gives npos, and npos + 1 wraps to 0, the start of the
  // text.
  const std::size_t begin = text.rfind('\n', at) + 1;
  return text.substr(begin, text.find('\n', at) + 1 - begin);
}

// Maps two letters to the same temporary folder, so runs on either report the same file system.
// The member order matters: root_ is initialised from tree_, which must come before it.
class ChkdskDriveTest : public testing::Test {
 protected:
  void SetUp() override {
    drives_.Map('C', root_);
    drives_.Map('E', root_);
  }

  Captured Run(std::string_view arguments) {
    Captured output;
    CommandContext context{drives_, Personality::kWindows95, output};
    Chkdsk(context, arguments);
    return output;
  }

  test_support::TempTree tree_{"chkdsk"};
  const std::string root_ = tree_.root();
  DriveTable drives_;
};

TEST_F(ChkdskDriveTest, ReportsTheDirectorysFileSystem) {
  const std::optional<DiskFigures> figures = ReadDiskFigures(root_);
  ASSERT_TRUE(figures.has_value());
  EXPECT_GT(figures->unit_bytes, 0u);
  EXPECT_EQ(figures->total_bytes, figures->total_units * figures->unit_bytes);
  EXPECT_LE(figures->available_units, figures->total_units);
  // Free space moves while tests run: compare the serial, the unit size and the total.
  const std::string expected = ChkdskReport(*figures);
  // These cover a lower-case letter, a switch after the drive, a switch before a full path, and no
  // drive at all, which falls back to the current one.
  static const char* const kArguments[] = {"e:", "E: /F", "/f e:\\sub\\file.txt", ""};
  for (const char* arguments : kArguments) {
    SCOPED_TRACE(arguments);
    Captured output = Run(arguments);
    EXPECT_EQ(output.messages, "");
    for (const char* words : {"Volume Serial Number is ", " bytes in each allocation unit",
                              " total allocation units on disk"}) {
      EXPECT_EQ(LineWith(output.out, words), LineWith(expected, words));
    }
  }
}

// The drive check runs before any report text is made, so only the message comes out.
TEST_F(ChkdskDriveTest, AbsentDriveIsAnInvalidDriveSpecification) {
  for (const char* arguments : {"q:", "Q: /F"}) {
    Captured output = Run(arguments);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.messages, "Invalid drive specification\n");
  }
}

}  // namespace
}  // namespace host
