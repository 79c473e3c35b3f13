// The run as it moves: the re-entry points of the flow, the trap in force, and the record every
// step receives.
#pragma once

#include "host/host.h"
#include "run/errors.h"
#include "run/run_settings.h"
#include "run/waste_totals.h"

namespace run {

/// The named re-entry points, in the order of the flow. A step is one function that takes the
/// run and returns the point that comes next; it never calls another step. The points and the
/// traps below keep the lower-case names the flow is known by, unlike other enumerators.
enum class Point {
  startup,        // start-up of the run: command tail, checks, mode decision
  restart,        // screen start of Menu Mode
  restartcolors,  // the screen start after its colour step, where the traps resume
  menustart,      // title row of the menu screen
  selectdrive,    // target choice
  selectcluster,  // cluster-size choice
  capture,        // listing capture
  sizecheck,      // Menu Mode listing size test; always leaves through error 245 or 235
  progress,       // progress frame
  evaluate,       // empty-listing test and evaluation pass
  totals,         // totals of the waste figures
  results,        // results table, and in Menu Mode the results screen
  end,            // the run is over; `Run::exit` says how
};

/// The error traps; exactly one is in force at a time.
enum class Trap { none, filerr, logerr, errtrap, cmdlinerr, nofileerr };

/// What a trap decides for a numbered error.
enum class OutcomeKind {
  kEnd,        // the run is over, with `exit`
  kResume,     // the flow goes on at `point`
  kPassover,   // the failing operation is skipped
  kUnhandled,  // the standard report of `error`
};

struct Outcome {
  OutcomeKind kind = OutcomeKind::kEnd;
  Point point = Point::end;
  ExitStatus exit = ExitStatus::kOrdinary;
  int error = 0;
};

struct Run;

/// Runs the trap in force for an error and returns its decision.
using TrapHandler = Outcome (*)(Run& run, int number);

struct Run {
  host::Host& host;
  RunSettings settings{};
  WasteTotals totals{};
  Trap trap = Trap::none;
  ExitStatus exit = ExitStatus::kOrdinary;
  // The traps, set by the driver at start-up; without them no error is passed over.
  TrapHandler handle_error = nullptr;
};

}  // namespace run
