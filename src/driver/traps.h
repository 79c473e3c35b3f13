// The error traps: what a numbered error does under the trap in force, and the step trace's
// lines.
#pragma once

#include <string_view>

#include "run/attempt.h"

namespace driver {

using run::Outcome;
using run::Run;

/// What a full disk means here: every file the run writes is on C:.
inline constexpr std::string_view kDiskFullCause = "drive C: has no room left";

Outcome filerr(Run& run, int number);
Outcome logerr(Run& run, int number);
Outcome errtrap(Run& run, int number);
Outcome cmdlinerr(Run& run, int number);
Outcome nofileerr(Run& run, int number);

/// Runs the trap in force for the error. No trap, or an error raised inside the trap, gives
/// the unhandled outcome.
Outcome HandleError(Run& run, int number);

/// In debug mode: `tracetext`, the label and the number text on one line.
void TraceLine(Run& run, std::string_view label, std::string_view number_text);

/// Deletes the listing file when it exists.
void DeleteListing(Run& run);

}  // namespace driver
