// The listing capture: the DIR command that fills the listing file, the single-file probe, and
// the test that stops an evaluation of a listing without entries.
#pragma once

#include <string_view>

#include "run/run.h"

namespace analysis {

/// "dir " + target (quoted when `quotetarget`) + switches, into the listing file.
void ListingCommand(run::Run& run, std::string_view switches);

/// `capture`: the probe for a single file when needed, the main listing and its check. Goes on
/// at `evaluate` in Command Mode, at `sizecheck` in Menu Mode. Raises 238 when the probe
/// listing has no entry line.
run::Point CaptureStep(run::Run& run);

/// The first step of `evaluate`: a listing without entry lines raises 247 under `nofileerr` in
/// Command Mode, 245 under `filerr` in Menu Mode.
void EmptyListingTest(run::Run& run);

}  // namespace analysis
