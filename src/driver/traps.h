// The error traps: what a numbered error does under the trap in force, the step trace's lines,
// and passing over a failing operation.
#pragma once

#include <string_view>

#include "driver/flow.h"

namespace driver {

/// The listing file, made by every listing command and deleted when the run ends.
inline constexpr std::string_view kListing = "c:\\tempdir.tm~";

/// What a full disk means here: every file the run writes is on C:.
inline constexpr std::string_view kDiskFullCause = "drive C: has no room left";

enum class OutcomeKind {
  end,        // the run is over, with `exit`
  resume,     // the flow goes on at `point`
  passover,   // the failing operation is skipped
  unhandled,  // the standard report of `error`
};

struct Outcome {
  OutcomeKind kind = OutcomeKind::end;
  Point point = Point::end;
  ExitStatus exit = ExitStatus::kOrdinary;
  int error = 0;
};

Outcome filerr(Run& run, int number);
Outcome logerr(Run& run, int number);
Outcome errtrap(Run& run, int number);
Outcome cmdlinerr(Run& run, int number);
Outcome nofileerr(Run& run, int number);

/// Runs the trap in force for the error. No trap, or an error raised inside the trap, gives
/// the unhandled outcome.
Outcome HandleError(Run& run, int number);

/// Thrown by Attempt when the trap in force decided something other than passing over; the
/// driver loop then carries out that outcome without asking the trap again.
struct TrapDecided {
  Outcome outcome;
};

/// Runs one operation; when it raises a numbered error the trap in force is asked, and the
/// run goes on after the operation only when the trap passes over. Returns whether the
/// operation completed.
template <typename Operation>
bool Attempt(Run& run, Operation&& operation) {
  try {
    operation();
    return true;
  } catch (const DosError& error) {
    const Outcome outcome = HandleError(run, error.number);
    if (outcome.kind != OutcomeKind::passover) throw TrapDecided{outcome};
    return false;
  }
}

/// In debug mode: `tracetext`, the label and the number text on one line.
void TraceLine(Run& run, std::string_view label, std::string_view number_text);

/// Deletes the listing file when it exists.
void DeleteListing(Run& run);

}  // namespace driver
