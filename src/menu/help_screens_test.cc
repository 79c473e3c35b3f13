// The usage screen and the reference table in their forms, read off the in-memory screen.
#include "menu/help_screens.h"

#include <gtest/gtest.h>

#include "host/hosts/memory_host.h"
#include "host/keys.h"

namespace menu {

using run::Point;
namespace {

/// A row's text without its trailing blanks.
std::string Trimmed(const host::ScreenBuffer& screen, int row) {
  std::string text = screen.Text(row);
  // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is the
  // empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class HelpScreensTest : public ::testing::Test {
 protected:
  std::string Row(int row) const { return Trimmed(host_.screen(), row); }

  // Declared before `run_`, which is built on it; members are initialised in the order of
  // declaration.
  host::MemoryHost host_;
  run::Run run_{host_};
};

constexpr const char* kPrompt =
    "Press <Esc> to end or <any other key> to see Cluster size vs Partition size.";

TEST_F(HelpScreensTest, EscAtThePromptEndsWithTheUsageAlone) {
  // The empty string is a read that brought no key. The wait has to go on past it to reach Esc.
  host_.Keys({"", host::keys::kEsc});
  EXPECT_EQ(HelpWithKeyWait(run_), Point::end);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "TALLYGAP 2.2");
  // The 80-character line takes one row: the next line starts on the row below.
  EXPECT_EQ(Row(3),
            "Determines wasted space on FAT16 or FAT32 hard disks. May be run in Command Mode");
  EXPECT_EQ(Row(4),
            "like a DOS command, or in Menu Mode with on-screen instructions and selections.");
  EXPECT_EQ(Row(7), " [drive:][path]tallygap targetdrive:[targetpath][targetfilename] [[/]/nnnnn]");
  EXPECT_EQ(Row(21), "  Alt+C - change screen colors");
  EXPECT_EQ(Row(23), kPrompt);
  EXPECT_EQ(Row(24), "");
  // The cursor is still on the prompt's row, so neither a line end nor a table followed it.
  EXPECT_EQ(host_.screen().row(), 23);
  EXPECT_FALSE(run_.settings.refalone);
}

TEST_F(HelpScreensTest, AnyOtherKeyShowsTheWholeTableBelowThePrompt) {
  // A key of one character and an extended key must both count as "any other key". Each gets its
  // own host, because the table scrolls the screen and the expected rows hold only for a fresh
  // one.
  for (const std::string& key : {std::string("x"), host::keys::kF2}) {
    SCOPED_TRACE(key.size() == 1 ? "ordinary key" : "extended key");
    host::MemoryHost host;
    run::Run run{host};
    host.Keys({key});
    EXPECT_EQ(HelpWithKeyWait(run), Point::end);
    EXPECT_TRUE(run.settings.refalone);
    // The screen has scrolled: the prompt, one empty line, then the table and its note.
    const host::ScreenBuffer& screen = host.screen();
    // The prompt is printed on row 23. After it come an empty line, the column heads, nine table
    // rows and the note, which would reach row 35 and leave the cursor on 36. On 25 rows that
    // scrolls the screen by 11, so the prompt moves to row 12 and the note to row 24.
    EXPECT_EQ(Trimmed(screen, 12), kPrompt);
    EXPECT_EQ(Trimmed(screen, 13), "");
    EXPECT_EQ(Trimmed(screen, 14),
              "     Partition (Mbytes)  FAT16 Cluster (bytes)  FAT32 Cluster (bytes)");
    EXPECT_EQ(Trimmed(screen, 15), "       16 to < 128              2048                   ----");
    EXPECT_EQ(Trimmed(screen, 22), "    16384 to < 32768            -----                  16384");
    // The ninth row, which the header form leaves out.
    EXPECT_EQ(Trimmed(screen, 23), "    32768 to < 65536            -----                  32768");
    EXPECT_EQ(Trimmed(screen, 24), "    (Note: 1 Mbyte = 1,048,576 bytes)");
  }
}

TEST_F(HelpScreensTest, TheHeaderShowsEightRowsAndTheNoteOnlyOnce) {
  host_.console().TextMode();
  DrawReferenceHeader(run_);
  // Read untrimmed, because the title's trailing blanks are part of what is checked.
  EXPECT_EQ(host_.screen().Text(1), "    TALLYGAP 2.2" + std::string(64, ' '));
  EXPECT_EQ(Row(2),
            "This program measures the wasted space on FAT16 or FAT32 hard disks for selected");
  EXPECT_EQ(Row(3),
            "drive, directory and cluster size. Cluster size vs partition size is as follows:");
  EXPECT_EQ(Row(4), "     Partition (Mbytes)  FAT16 Cluster (bytes)  FAT32 Cluster (bytes)");
  // The eighth table row is on row 12 and the note follows directly, so the ninth row was not
  // printed.
  EXPECT_EQ(Row(12), "    16384 to < 32768            -----                  16384");
  EXPECT_EQ(Row(13), "    (Note: 1 Mbyte = 1,048,576 bytes)");
  EXPECT_FALSE(run_.settings.shownote);

  // Without this the first note would still stand on row 13, since the second header does not
  // touch that row.
  host_.console().Clear();
  DrawReferenceHeader(run_);
  EXPECT_EQ(Row(12), "    16384 to < 32768            -----                  16384");
  EXPECT_EQ(Row(13), "");
}

}  // namespace
}  // namespace menu
