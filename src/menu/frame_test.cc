// The menu lines drawn afresh from the settings, and the fixed widths of their fields.
#include "menu/frame.h"

#include <gtest/gtest.h>

#include "host/hosts/memory_host.h"

namespace menu {
namespace {

// ClusterEntry lays the size right-aligned in six positions, then " bytes", then a 14-character
// suffix or as many blanks: 6 + 6 + 14 = 26. Redrawing over an older entry relies on this, since a
// shorter text would leave the old suffix standing.
TEST(Frame, FieldsKeepTheirWidthSoNothingOfTheLastOneStays) {
  EXPECT_EQ(ClusterEntry(4096, 4096), "  4096 bytes (actual size)");
  EXPECT_EQ(ClusterEntry(32768, 4096), " 32768 bytes              ");
  // With a detected size of 0 no proposed size matches, so the suffix stays blank.
  EXPECT_EQ(ClusterEntry(16384, 0), " 16384 bytes              ");
  run::RunSettings settings;
  EXPECT_EQ(ModeTag(settings), "        ");
  settings.nosubdirs = true;
  EXPECT_EQ(ModeTag(settings), "w/o subs");
  // `nosubdirs` is still true here, so this also fixes the precedence: `allsubdirs` wins when both
  // are set.
  settings.allsubdirs = true;
  EXPECT_EQ(ModeTag(settings), "w/subs  ");
}

TEST(Frame, RedrawShowsTheTargetTheModeAndTheSize) {
  struct Case {
    const char* name;
    bool definedir;
    std::string targetshown;
    std::string field;  // row 15 from column 38
  };
  // 3 + 30 + 7 = 40 characters, over the limit of 32. Dropping the first 10 leaves the last 30, so
  // with ".." and ten blanks the field fills 42 columns, 38 to 79.
  const std::string longpath = "C:\\" + std::string(30, 'A') + "\\BCDEFG";
  const Case kCases[] = {
      {"picked drive", false, "D:", "D:"},
      {"typed path", true, "C:\\DATA", "C:\\DATA "},
      {"long typed path", true, longpath, ".." + longpath.substr(10) + std::string(10, ' ')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    host::MemoryHost host;
    host.console().TextMode();
    run::Run run{.host = host, .trap = run::Trap::errtrap};
    run.settings.textcolor = 15;
    run.settings.hilitecolor = 11;
    run.settings.backcolor = 1;
    run.settings.definedir = c.definedir;
    run.settings.targetshown = c.targetshown;
    run.settings.allsubdirs = true;
    run.settings.clustersize = 8192;
    run.settings.actualcluster = 8192;
    RedrawMenuLines(run);
    const host::ScreenBuffer& screen = host.screen();
    // The title takes 68 columns and two blanks follow, so the tag starts in column 71.
    EXPECT_EQ(screen.Text(14, 1, 78),
              "To measure the wasted space on any accessible drive:\\directory . . ." +
                  std::string(2, ' ') + "w/subs  ");
    EXPECT_EQ(screen.Text(15, 5, 32), "     Select drive:\\directory... ");
    EXPECT_EQ(screen.Text(15, 38, static_cast<int>(c.field.size())), c.field);
    EXPECT_EQ(screen.Text(16, 10, 53), "Select cluster size ......   8192 bytes (actual size)");
    // Column 10 lies inside the text of all three rows, and `hilitecolor` differs from
    // `textcolor`, so a row drawn in the wrong pair would show.
    for (int row = 14; row <= 16; ++row) {
      EXPECT_EQ(screen.at(row, 10).foreground, 15);
      EXPECT_EQ(screen.at(row, 10).background, 1);
    }
  }
}

}  // namespace
}  // namespace menu
