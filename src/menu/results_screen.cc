// The results screen of Menu Mode: the table, its command line, the log entry and the keys
// that lead on from there.
#include "menu/results_screen.h"

#include <string>

#include "host/keys.h"
#include "host/text.h"
#include "menu/color_schemes.h"
#include "menu/frame.h"
#include "report/log_file.h"
#include "report/results_table.h"
#include "run/scratch_files.h"

namespace menu {
namespace {

namespace keys = host::keys;
using run::Point;
using run::Run;

// Shows the results, has the log entry written and then reads keys until one of them yields the
// run::Point that the caller continues from. The helpers for the leaving keys clear their part of
// the screen and return that point, while the flags they set in the run's settings carry the
// choice over to the next step. Alt+V only changes what F2 will do, and an unknown key only beeps,
// so both stay in the loop. The column below is where "DOS Shell" starts in the command line.
constexpr int kShellLabelColumn = 71;

/// Letter keys in upper case; an extended key's scan code stays as it is.
std::string Upper(std::string key) {
  return key.size() == 1 ? host::UpperCase(key) : key;
}

void DrawCommandLine(Run& run) {
  HiliteColors(run);
  PrintAt(run, 25, 1, kCommandLine);
  // Both labels are nine characters wide, the trailing blank included, so either one fully covers
  // the other.
  if (run.settings.viewlog && run.settings.logready)
    PrintAt(run, 25, kShellLabelColumn, "view Log ");
  TextColors(run);
}

// Switching the viewer on needs a log that is ready, switching it off does not; with neither the
// case, the label stays as it is.
void ToggleViewer(Run& run) {
  run::RunSettings& s = run.settings;
  HiliteColors(run);
  if (s.viewlog) {
    s.viewlog = false;
    PrintAt(run, 25, kShellLabelColumn, "DOS Shell");
  } else if (s.logready) {
    s.viewlog = true;
    PrintAt(run, 25, kShellLabelColumn, "view Log ");
  }
  TextColors(run);
}

Point Exit(Run& run) {
  PlainColors(run);
  BlankRow(run, 25);
  if (run.settings.logready) {
    run.host.console().Locate(24, 1);
    run.host.console().Print(kLogNote, true);
  }
  run.host.Delete(run::kListing);
  return Point::end;
}

Point KeepListing(Run& run) {
  PlainColors(run);
  // Row 24 may still hold the note on folders left out, which the message below might not cover.
  BlankRow(run, 24);
  BlankRow(run, 25);
  run.host.console().Locate(24, 1);
  run.host.console().Print(
      run.settings.tracetext + "; file " + std::string(run::kListing) + " not deleted.", true);
  return Point::end;
}

Point Shell(Run& run) {
  run::RunSettings& s = run.settings;
  s.redraw = true;
  s.reselect = true;
  PlainColors(run);
  run.host.console().Clear();
  // The same flag that chose the label decides what F2 runs: the viewer on the log, or an empty
  // command for the shell.
  if (s.viewlog) {
    run.host.Run(s.viewer + " " + std::string(report::kLogPath));
  } else {
    run.host.console().Print("Type EXIT to return to TALLYGAP", false);
    run.host.Run("");
  }
  return Point::restart;
}

// `first_row` also picks the menu: 16 leads to the cluster choice and leaves rows 14 and 15
// standing, 15 leads to the drive choice and leaves only row 14.
Point BackToMenu(Run& run, int first_row) {
  BlankRow(run, 13);
  for (int row = first_row; row <= 24; ++row) BlankRow(run, row);
  BlankRow(run, 25, 79);
  run.host.console().Locate(first_row, 1);
  return first_row == 16 ? Point::selectcluster : Point::selectdrive;
}

}  // namespace

Point ShowResults(Run& run) {
  run::RunSettings& s = run.settings;
  host::Console& console = run.host.console();
  report::DrawScreenTable(console, s, run.totals, !s.redraw);
  if (s.foldersleftout > 0) PrintAt(run, 24, 1, report::LeftOutNote(s.foldersleftout));
  DrawCommandLine(run);
  report::WriteEntry(run);
  // Cleared only now, because the table above depends on the value that F2 or Alt+C left behind.
  s.redraw = false;
  for (;;) {
    const std::string key = Upper(WaitForKey(console));
    if (key == keys::kEsc) return Exit(run);
    if (key == keys::kAltT) return KeepListing(run);
    if (key == keys::kF2) return Shell(run);
    if (key == "C") {
      s.changecluster = true;
      return BackToMenu(run, 16);
    }
    if (key == "D") {
      s.reselect = true;
      return BackToMenu(run, 15);
    }
    if (key == keys::kAltC) {
      ApplyScheme(s);
      s.redraw = true;
      s.reselect = true;
      return Point::restart;
    }
    if (key == keys::kAltV) {
      ToggleViewer(run);
    } else {
      console.Beep();
    }
  }
}

}  // namespace menu
