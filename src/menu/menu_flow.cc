// The steps of Menu Mode: screen start, title, target choice, cluster choice, size test
// and progress frame.
#include "menu/menu_flow.h"

#include <optional>
#include <string>

#include "host/held_messages.h"
#include "menu/cluster_selection.h"
#include "menu/directory_entry.h"
#include "menu/drive_selection.h"
#include "menu/frame.h"
#include "menu/help_screens.h"
#include "menu/progress_bar.h"
#include "probes/cluster_detection.h"
#include "report/log_file.h"
#include "run/errors.h"
#include "run/scratch_files.h"

namespace menu {
namespace {

constexpr std::string_view kRedoNote =
    "Invalid or inaccessible drive\\path\\file .... Redo selection";
constexpr std::string_view kCollecting = "Collecting data ... please wait...";

/// A tail holding none of the switches the program knows.
bool NothingRecognised(const run::RunSettings& s) {
  return !s.cmdtail.empty() && s.firstpass && !s.monoswitch && !s.whiteswitch && !s.viewlog &&
         !s.colorswitch;
}

/// The size the cluster list proposes. CHKDSK's refusal of a drive stays off the frame: the
/// listing of the target says whether it can be measured.
void DetectClusterSize(Run& run) {
  run::RunSettings& s = run.settings;
  run.trap = run::Trap::cmdlinerr;
  host::HeldMessages messages(run.host.console());
  s.proposedcluster = probes::DetectClusterSize(run);
  messages.Drop();
  if (s.proposedcluster == 0) s.proposedcluster = s.windows9x ? 4096 : 16384;
  run.trap = run::Trap::errtrap;
}

}  // namespace

Point Restart(Run& run) {
  TextColors(run);
  return Point::restartcolors;
}

Point RestartAfterColors(Run& run) {
  run::RunSettings& s = run.settings;
  if (NothingRecognised(s)) {
    PlainColors(run);
    return menu::HelpWithKeyWait(run);
  }
  s.firstpass = false;
  s.colorswitch = false;
  run.host.console().Clear();
  menu::DrawReferenceHeader(run);
  if (s.redomenu) {
    s.redomenu = false;
    return Point::menustart;
  }
  if (s.redraw) {
    RedrawMenuLines(run);
    if (!s.reevaluate) return Point::results;
    s.redraw = false;
    s.reevaluate = false;
    return Point::progress;
  }
  run.trap = run::Trap::logerr;
  report::StartLog(run);
  return Point::menustart;
}

Point MenuStart(Run& run) {
  DrawTitleRow(run);
  return Point::selectdrive;
}

Point SelectDrive(Run& run) {
  run::RunSettings& s = run.settings;
  run.trap = run::Trap::errtrap;
  TextColors(run);
  PrintAt(run, 15, 5, kSelectLabel);
  if (s.redonote) {
    HiliteColors(run);
    PrintAt(run, 16, 2, kRedoNote);
    TextColors(run);
    s.redonote = false;
  }
  const DriveChoice choice = DriveList(run);
  if (choice == DriveChoice::kExit) return Point::end;
  if (choice == DriveChoice::kLetter) {
    const std::string letter(1, static_cast<char>(s.driveposition));
    s.targetshown = letter + ":";
    s.target = letter + ":\\";
  } else {
    const std::optional<std::string> path = DirectoryEntry(run);
    if (!path) return Point::selectdrive;
    NormaliseTarget(run, *path);
  }
  DetectClusterSize(run);
  return Point::selectcluster;
}

Point SelectCluster(Run& run) {
  run::RunSettings& s = run.settings;
  TextColors(run);
  BlankRow(run, 16);
  PrintAt(run, 16, 10, kClusterPrompt);
  if (!ClusterList(run)) return Point::end;
  run.totals.shortwasted = 0;
  run.totals.longwasted = 0;
  if (s.changecluster) {
    s.changecluster = false;
    return Point::sizecheck;
  }
  BlankRow(run, 18);
  PrintAt(run, 18, 1, kCollecting);
  return Point::capture;
}

// The size test always raises: the trap's restart is how the screen is redrawn before the
// evaluation, and how a listing too short to hold an entry sends the user back.
Point SizeCheck(Run& run) {
  BlankRow(run, 18);
  run.trap = run::Trap::filerr;
  run.settings.listinglength = static_cast<float>(run.host.OpenLines(run::kListing)->Length());
  throw run::DosError(run.settings.listinglength < 210 ? run::kTargetRefused
                                                       : run::kListingTooLong);
}

// The size test left `filerr` in force; the evaluation and the results run under `errtrap`.
Point Progress(Run& run) {
  run.trap = run::Trap::errtrap;
  DrawProgressFrame(run);
  return Point::evaluate;
}

}  // namespace menu
