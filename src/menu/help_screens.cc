// The usage screen and the cluster-size reference table, as a header above every menu screen
// and on its own.
#include "menu/help_screens.h"

#include <array>
#include <string_view>

#include "host/console_rows.h"
#include "host/keys.h"
#include "menu/frame.h"
#include "report/cluster_reference.h"

namespace menu {

using run::Point;
using run::Run;
namespace {

// The prompt must stay the last entry, because UsageScreen leaves the cursor behind whatever comes
// last. The array size is fixed at 23: with fewer lines, empty entries would follow the prompt and
// the cursor would end up below it.
constexpr std::array<std::string_view, 23> kUsage{{
    "",
    "TALLYGAP 2.2",
    "Determines wasted space on FAT16 or FAT32 hard disks. May be run in Command Mode",
    "like a DOS command, or in Menu Mode with on-screen instructions and selections.",
    "",
    "Command Mode Syntax:",
    " [drive:][path]tallygap targetdrive:[targetpath][targetfilename] [[/]/nnnnn]",
    "  /nnnnn - sets cluster size to nnnnn instead of detected value",
    "  //     - no subdirectories included",
    "",
    "Menu Mode Syntax:",
    " [drive:][path]tallygap [/?][/nn][/v [[drive:][path]viewer]",
    "  /?  - this screen",
    "  /nn - screen color, where nn in range 01 to 11",
    "        (or use /m for monochrome display)",
    "  /v [[drive:][path]viewer] - view log file from within TALLYGAP",
    "     (If no viewer is specified, defaults to DOS EDIT)",
    "",
    "Commands from active screen in Menu Mode:",
    "  Alt+V - toggle between <view Log> and <DOS Shell>",
    "  Alt+C - change screen colors",
    "",
    "Press <Esc> to end or <any other key> to see Cluster size vs Partition size.",
}};

// Padded to 80 characters so that it overwrites the whole of row 1.
constexpr std::string_view kHeaderTitle =
    "    TALLYGAP 2.2                                                                ";
// Both lines are exactly 80 characters wide. A longer one would wrap and push the table below it
// down a row.
constexpr std::array<std::string_view, 2> kDescription{{
    "This program measures the wasted space on FAT16 or FAT32 hard disks for selected",
    "drive, directory and cluster size. Cluster size vs partition size is as follows:",
}};
constexpr std::string_view kColumnHeads =
    "     Partition (Mbytes)  FAT16 Cluster (bytes)  FAT32 Cluster (bytes)";
constexpr std::string_view kNote = "    (Note: 1 Mbyte = 1,048,576 bytes)";

}  // namespace

void UsageScreen(host::Console& console) {
  // The second argument of Print ends the line. It is false only for the last entry (i = 22, where
  // 23 < 23 fails), so the key is awaited on the prompt's own row.
  for (std::size_t i = 0; i < kUsage.size(); ++i) {
    console.Print(kUsage[i], i + 1 < kUsage.size());
  }
}

Point HelpWithKeyWait(Run& run) {
  host::Console& console = run.host.console();
  UsageScreen(console);
  // Esc returns before `refalone` is set, so the flag tells afterwards whether the table was
  // shown.
  if (WaitForKey(console) == host::keys::kEsc) return Point::end;
  run.settings.refalone = true;
  // This only ends the prompt's line. The empty line between prompt and table comes from
  // ReferenceAlone, which starts with one of its own.
  console.Print("", true);
  return ReferenceAlone(run);
}

// Neither clears the screen nor moves the cursor first, so whatever stands above stays until the
// rows scroll it away.
Point ReferenceAlone(Run& run) {
  host::Console& console = run.host.console();
  console.Print("", true);
  console.Print(kColumnHeads, true);
  for (const report::ReferenceRow& row : report::kReferenceRows) {
    console.Print(report::ReferenceRowText(row), true);
  }
  console.Print(kNote, true);
  return Point::end;
}

void DrawReferenceHeader(Run& run) {
  host::Console& console = run.host.console();
  host::PrintAt(console, 1, 1, kHeaderTitle);
  // The lines below advance by their line ends alone, so this fixes their rows whatever position
  // the title left: description on 2 and 3, column heads on 4, table on 5 to 12, note on 13.
  console.Locate(2, 1);
  for (std::string_view line : kDescription) console.Print(line, true);
  console.Print(kColumnHeads, true);
  // The header shows the first eight rows; the table on its own shows all nine.
  for (std::size_t i = 0; i + 1 < report::kReferenceRows.size(); ++i) {
    console.Print(report::ReferenceRowText(report::kReferenceRows[i]), true);
  }
  // The flag is cleared in the same step, so later headers end at row 12. Row 13 is not blanked
  // here: an old note disappears only because RestartAfterColors clears the screen before it calls
  // this.
  if (run.settings.shownote) {
    console.Print(kNote, true);
    run.settings.shownote = false;
  }
}

}  // namespace menu
