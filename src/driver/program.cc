// Start-up, the mode decision and the flow loop.
#include "driver/program.h"

#include <cassert>
#include <exception>

#include "analysis/listing_capture.h"
#include "analysis/waste_accumulator.h"
#include "driver/command_line.h"
#include "driver/command_mode.h"
#include "driver/traps.h"
#include "host/cp437.h"
#include "host/text.h"
#include "menu/help_screens.h"
#include "menu/menu_flow.h"
#include "menu/progress_bar.h"
#include "menu/results_screen.h"
#include "probes/dircmd_check.h"
#include "probes/system_check.h"

namespace driver {

using host::Trim;
using run::DosError;
using run::ExitStatus;
using run::kDiskFull;
using run::Outcome;
using run::OutcomeKind;
using run::Point;
using run::Run;
using run::RunSettings;
using run::Trap;
using run::TrapDecided;
namespace {

// The trap is set before the switches are read, so an error raised by ParseSwitches already falls
// under errtrap.
Point MenuModeStart(Run& run) {
  run.trap = Trap::errtrap;
  ParseSwitches(run.settings);
  run.host.console().TextMode();
  return Point::restart;
}

// An exception from EmptyListingTest leaves before either pass starts and goes up to RunFlow.
Point Evaluate(Run& run) {
  analysis::EmptyListingTest(run);
  if (run.settings.cmdmode) {
    analysis::EvaluationPass(run);
  } else {
    menu::EvaluationPassWithBar(run);
  }
  return Point::totals;
}

Point Totals(Run& run) {
  analysis::FormTotals(run);
  return Point::results;
}

Point Results(Run& run) {
  return run.settings.cmdmode ? CommandResults(run) : menu::ShowResults(run);
}

/// Carries out a trap's outcome; returns the point the flow goes on at.
Point Carry(Run& run, const Outcome& outcome, int number) {
  switch (outcome.kind) {
    case OutcomeKind::kResume: return outcome.point;
    case OutcomeKind::kEnd: run.exit = outcome.exit; return Point::end;
    case OutcomeKind::kPassover:
      // Only a guarded operation can be passed over; anywhere else the error stops the run.
    case OutcomeKind::kUnhandled: break;
  }
  // Leave comes before Report, so the message is written after the terminal has been given back.
  host::Console& console = run.host.console();
  console.Leave();
  // The run stops where it was: what it would have deleted later goes now.
  run.host.Abandon();
  // An unhandled outcome brings its own error number; a passover is reported under the number
  // RunFlow passed in.
  const int reported = outcome.kind == OutcomeKind::kUnhandled ? outcome.error : number;
  std::string report = host::ErrorReport(reported);
  if (reported == kDiskFull) report += ": " + std::string(kDiskFullCause);
  console.Report(report);
  run.exit = ExitStatus::kUnhandled;
  return Point::end;
}

}  // namespace

// Order counts here: the system check comes before the help search, so a refused system gets the
// refusal even when help was asked for, and the debug suffix and quotes are dealt with before the
// trace and the mode are decided. When TakeSystemPrefix returns true, the check is skipped.
Point StartUp(Run& run) {
  RunSettings& s = run.settings;
  host::Host& host = run.host;
  const std::string tail = ReadTail(host.CommandTail());
  if (!TakeSystemPrefix(s, tail)) {
    if (const auto refusal = probes::SystemCheck(host, s); !refusal.empty()) {
      return Refuse(run, refusal);
    }
  }
  switch (FindHelpRequest(s.cmdtail)) {
    case HelpRequest::kUsage: return menu::HelpWithKeyWait(run);
    case HelpRequest::kReferenceAlone:
      host.console().SetColors(7, 0);
      s.refalone = true;
      return menu::ReferenceAlone(run);
    case HelpRequest::kNone: break;
  }
  TakeDebugSuffixAndQuotes(s);
  probes::DircmdCheck(host, s);
  probes::ChooseListingSwitches(s);
  if (s.debugmode) s.tracetext = "step1";
  s.cmdtail = std::string(Trim(s.cmdtail));
  if (IsCommandModeTail(s.cmdtail)) return CommandModePass(run);
  return MenuModeStart(run);
}

// Runs the one step that belongs to a point and returns the point to go to next. Errors are not
// caught here; they pass up to RunFlow.
Point StepAt(Run& run, Point point) {
  switch (point) {
    case Point::startup: return StartUp(run);
    case Point::restart: return menu::Restart(run);
    case Point::restartcolors: return menu::RestartAfterColors(run);
    case Point::menustart: return menu::MenuStart(run);
    case Point::selectdrive: return menu::SelectDrive(run);
    case Point::selectcluster: return menu::SelectCluster(run);
    case Point::capture: return analysis::CaptureStep(run);
    case Point::sizecheck: return menu::SizeCheck(run);
    case Point::progress: return menu::Progress(run);
    case Point::evaluate: return Evaluate(run);
    case Point::totals: return Totals(run);
    case Point::results: return Results(run);
    case Point::end: break;
  }
  // RunFlow stops before it would ask for the end point; where assert is compiled out, returning
  // end still stops the loop.
  assert(false && "no step at the end point");
  return Point::end;
}

// The try stands inside the loop so that an error ends only the current step: Carry turns it into
// the next point, which is either the one the trap resumes at or the end.
void RunFlow(Run& run) {
  Point next = Point::startup;
  do {
    try {
      next = StepAt(run, next);
    } catch (const DosError& error) {
      next = Carry(run, HandleError(run, error.number), error.number);
    } catch (const TrapDecided& decided) {
      // The trap's decision comes ready-made in the exception, so HandleError is not asked again.
      next = Carry(run, decided.outcome, decided.outcome.error);
    }
  } while (next != Point::end);
}

int RunProgram(host::Host& host) {
  // The handler travels inside the run, so code that is given only the run can call it.
  Run run{.host = host, .handle_error = HandleError};
  host::Console& console = host.console();
  try {
    RunFlow(run);
  } catch (const host::HostFailure& failure) {
    console.Leave();
    host.Abandon();
    console.Report(host::Utf8ToCp437(failure.message));
    return static_cast<int>(ExitStatus::kRefused);
  } catch (const host::Interrupted&) {
    console.Leave();
    // A listing cut short is of no use to anyone; the scratch files go with the run, the
    // run's own first, so that a second signal cannot keep them.
    host.Abandon();
    // Errors and further signals during the deletion are dropped, so that they cannot replace the
    // interruption being handled.
    try {
      DeleteListing(run);
    } catch (const DosError&) {
    } catch (const host::Interrupted&) {
    }
    // Sends on the first interruption, since the inner handlers have ended; main then raises that
    // signal again with its default action.
    throw;
  } catch (const std::exception& failure) {
    // Whatever else stops the run still gives the terminal back first.
    console.Leave();
    host.Abandon();
    console.Report(failure.what());
    return static_cast<int>(ExitStatus::kUnhandled);
  }
  console.Leave();
  return static_cast<int>(run.exit);
}

}  // namespace driver
