// The run as it moves: the re-entry points of the flow, the trap in force, and the record every
// step receives.
#pragma once

#include "analysis/waste_totals.h"
#include "driver/errors.h"
#include "driver/run_settings.h"
#include "host/host.h"

namespace driver {

/// The named re-entry points, in the order of the flow. A step is one function that takes the
/// run and returns the point that comes next; it never calls another step.
enum class Point {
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

struct Run {
  host::Host& host;
  RunSettings settings;
  analysis::WasteTotals totals;
  Trap trap = Trap::none;
  ExitStatus exit = ExitStatus::kOrdinary;
};

}  // namespace driver
