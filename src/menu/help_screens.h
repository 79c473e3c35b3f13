// The usage screen and the cluster-size reference table, as a header above every menu screen
// and on its own.
#pragma once

#include "host/host.h"
#include "run/run.h"

namespace menu {

using run::Point;
using run::Run;

/// Prints the usage text from the cursor; the cursor stays after the prompt of its last line.
void UsageScreen(host::Console& console);

/// The usage screen, then a wait for a key: Esc ends the run, any other key shows the
/// reference table on its own below the prompt, which ends the run.
Point HelpWithKeyWait(Run& run);

/// The reference table on its own, from the cursor; the run ends after it.
Point ReferenceAlone(Run& run);

/// The reference header on rows 1 to 13 (12 once the note has been shown), in the colours in
/// force. Prints the note line when `shownote` is set and clears it.
void DrawReferenceHeader(Run& run);

}  // namespace menu
