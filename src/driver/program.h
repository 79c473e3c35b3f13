// The run from start to end: start-up in both modes, the mode decision, and the flow loop over
// the re-entry points with the trap in force.
#pragma once

#include "host/host.h"
#include "run/run.h"

namespace driver {

using run::Point;
using run::Run;

/// Runs the program on the host and returns the process exit status: 0 ordinary, 1 refusal or
/// error message, 2 unhandled error. host::Interrupted passes through, after the terminal
/// has been given back.
int RunProgram(host::Host& host);

/// Start-up: the command tail, the system check, the help switches, the listing preset, the
/// mode decision; then the Command Mode pass or the Menu Mode start-up.
Point StartUp(Run& run);

/// The step entered at a re-entry point.
Point StepAt(Run& run, Point point);

/// Runs steps from `startup` until the run ends, handing every numbered error to the trap in
/// force and carrying out its outcome.
void RunFlow(Run& run);

}  // namespace driver
