// The drive list of the target choice: "Define Directory", then C: to the last drive, with the
// sub-directory toggles and the colour change.
#pragma once

#include <string_view>

#include "run/run.h"

namespace menu {

inline constexpr std::string_view kListKeyHelp =
    "    <arrow keys> - select      <Ent> - accept selection      <Esc> - exit   ";
inline constexpr std::string_view kDriveHint =
    "Up or Left arrow - Define Directory     Dn or Right arrow - more drives  ";
inline constexpr int kFirstDrive = 'C';                   // positions are letter codes: C: is 67
inline constexpr int kDefineDirectory = kFirstDrive - 1;  // the position before C:

enum class DriveChoice {
  kLetter,     // `driveposition` names the drive picked
  kDirectory,  // "Define Directory": the path is typed next
  kExit,       // Esc: the listing is deleted and the run ends
};

/// Runs the drive list on row 15 until Enter or Esc. Sets `definedir`; on Esc the listing
/// file is deleted, which raises 53 when none was captured yet.
DriveChoice DriveList(run::Run& run);

/// Redraws the screen in the next colour scheme: header without its note, then the title row.
void ChangeColors(run::Run& run);

}  // namespace menu
