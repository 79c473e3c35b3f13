// Passing over a failing operation when the trap in force says so.
#pragma once

#include "run/run.h"

namespace run {

/// Thrown by Attempt when the trap in force decided something other than passing over; the
/// flow loop then carries out that outcome without asking the trap again.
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
    const Outcome outcome =
        run.handle_error != nullptr
            ? run.handle_error(run, error.number)
            : Outcome{OutcomeKind::kUnhandled, Point::end, ExitStatus::kUnhandled, error.number};
    if (outcome.kind != OutcomeKind::kPassover) throw TrapDecided{outcome};
    return false;
  }
}

}  // namespace run
