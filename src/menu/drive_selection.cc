// The drive list of the target choice: "Define Directory", then C: to the last drive, with the
// sub-directory toggles and the colour change.
#include "menu/drive_selection.h"

#include <string>

#include "host/keys.h"
#include "menu/color_schemes.h"
#include "menu/frame.h"
#include "menu/help_screens.h"
#include "probes/drive_count.h"
#include "run/scratch_files.h"

namespace menu {
namespace {

namespace keys = host::keys;

// Runs the drive list as a key loop over `driveposition`, which is itself the character code of
// the drive letter (67 gives "C:"), with "Define Directory" as the lowest position. Position and
// toggles live in the run's settings, so they outlast a call, and `reselect` lets the next call
// resume at the old drive. Enter leaves the choice in `definedir` as well as in the return value.
std::string Letter(int position) {
  return std::string(1, static_cast<char>(position)) + ":";
}

// Switching this on clears the three opposite flags, as the two modes exclude each other;
// switching it off leaves them alone.
void ToggleAllSubdirs(run::RunSettings& s) {
  if (s.allsubdirs) {
    s.allsubdirs = false;
    return;
  }
  s.allsubdirs = true;
  s.nosubdirs = s.nosubdirsasked = s.listnosubdirs = false;
}

void ToggleNoSubdirs(run::RunSettings& s) {
  const bool on = !s.nosubdirs;
  if (on) s.allsubdirs = false;
  s.nosubdirs = s.nosubdirsasked = s.listnosubdirs = on;
}

void ShowModeTag(run::Run& run) {
  TextColors(run);
  PrintAt(run, 14, 71, ModeTag(run.settings));
}

/// Moves the list by one; beeps at either end. Returns false for keys that do not move it.
bool Move(run::Run& run, const std::string& key) {
  run::RunSettings& s = run.settings;
  int step = 0;
  if (key == keys::kUp || key == keys::kLeft) step = -1;
  if (key == keys::kDown || key == keys::kRight) step = 1;
  if (step == 0) return false;
  s.driveposition += step;
  if (s.driveposition < kDefineDirectory || s.driveposition > s.lastdrive) {
    s.driveposition = s.driveposition < kDefineDirectory ? kDefineDirectory : s.lastdrive;
    run.host.console().Beep();
  }
  // True even at an end of the list, where the beep has already sounded; false would make
  // DriveList beep again.
  return true;
}

void Exit(run::Run& run) {
  PlainColors(run);
  BlankRow(run, 25);
  run.host.Delete(run::kListing);
}

}  // namespace

// Clearing wipes the list's own rows too; DriveList puts its label, field and key help back
// afterwards.
void ChangeColors(run::Run& run) {
  ApplyScheme(run.settings);
  TextColors(run);
  run.host.console().Clear();
  run.settings.shownote = false;
  menu::DrawReferenceHeader(run);
  DrawTitleRow(run);
}

DriveChoice DriveList(run::Run& run) {
  run::RunSettings& s = run.settings;
  host::Console& console = run.host.console();
  if (!s.lastdriveread) {
    s.lastdrive = probes::DriveCount(run.host);
    s.lastdriveread = true;
  }
  HiliteColors(run);
  // A kept position survives only for a drive letter; after "Define Directory" the list starts at
  // the first drive again.
  if (!s.reselect || s.driveposition == kDefineDirectory) s.driveposition = kFirstDrive;
  if (s.reselect) {
    PrintAt(run, 18, 1, kListKeyHelp);
  } else {
    PrintAt(run, 18, 4, kDriveHint);
  }
  // Holds for one call only, and is cleared after both tests above have used it.
  s.reselect = false;
  PrintAt(run, 15, kTargetColumn, Letter(s.driveposition) + std::string(34, ' '));
  for (;;) {
    const std::string key = WaitForKey(console);
    if (key == keys::kEnter) break;
    if (key == keys::kEsc) {
      Exit(run);
      return DriveChoice::kExit;
    }
    if (key == keys::kAltA || key == keys::kAltN || key == keys::kAltC) {
      if (key == keys::kAltA) ToggleAllSubdirs(s);
      if (key == keys::kAltN) ToggleNoSubdirs(s);
      if (key == keys::kAltC) {
        ChangeColors(run);
      } else {
        ShowModeTag(run);
      }
      TextColors(run);
      PrintAt(run, 15, 5, kSelectLabel);
      HiliteColors(run);
    } else if (!Move(run, key)) {
      console.Beep();
    }
    // Both forms are 16 characters wide (2 + 14 for a letter), so each fully covers the other.
    PrintAt(run, 15, kTargetColumn,
            s.driveposition == kDefineDirectory ? std::string("Define Directory")
                                                : Letter(s.driveposition).append(14, ' '));
    PrintAt(run, 18, 1, kListKeyHelp);
  }
  if (s.driveposition == kDefineDirectory) {
    PrintAt(run, 15, 5, "Enter [drive:]\\path\\directory...");
    s.definedir = true;
    TextColors(run);
  } else {
    TextColors(run);
    PrintAt(run, 15, kTargetColumn, Letter(s.driveposition));
    s.definedir = false;
  }
  return s.definedir ? DriveChoice::kDirectory : DriveChoice::kLetter;
}

}  // namespace menu
