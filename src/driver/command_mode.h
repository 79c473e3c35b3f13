// The Command Mode pass: the target, the first listing, the cluster size and the heading before
// the capture, and the results table at its end.
#pragma once

#include <string>
#include <vector>

#include "run/run.h"

namespace driver {

using run::Point;
using run::Run;
using run::RunSettings;

/// From the mode decision to the capture: returns `capture`, or ends the run.
Point CommandModePass(Run& run);

/// The target as the heading shows it, shortened with "..".
std::string BriefTarget(const RunSettings& settings);

/// `results` in Command Mode: the table over the "Processing... " line, then the listing is
/// deleted and the run ends.
Point CommandResults(Run& run);

/// Prints refusal lines and ends the run with the refusal status.
Point Refuse(Run& run, const std::vector<std::string>& lines);

}  // namespace driver
