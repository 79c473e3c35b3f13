// The error traps, each testing the error number in the order of its rules.
#include "driver/traps.h"

#include <string>

#include "host/console_rows.h"
#include "report/number_format.h"
#include "run/scratch_files.h"

namespace driver {

using host::BlankRow;
using run::DosError;
using run::ExitStatus;
using run::kDiskFull;
using run::kDriveAorB;
using run::kFileNotFound;
using run::kInputPastEnd;
using run::kListingTooLong;
using run::kNoProbeEntry;
using run::kOverflow;
using run::kTargetRefused;
using run::Outcome;
using run::OutcomeKind;
using run::Point;
using run::Run;
using run::RunSettings;
using run::Trap;
namespace {

// The four makers here fix one outcome kind each. Point::end and ExitStatus::kOrdinary fill the
// fields a kind does not use, and the error number stays 0 in all but Unhandled.
Outcome End(ExitStatus exit) {
  return {OutcomeKind::kEnd, Point::end, exit, 0};
}
Outcome Resume(Point point) {
  return {OutcomeKind::kResume, point, ExitStatus::kOrdinary, 0};
}
Outcome PassOver() {
  return {OutcomeKind::kPassover, Point::end, ExitStatus::kOrdinary, 0};
}
Outcome Unhandled(int number) {
  return {OutcomeKind::kUnhandled, Point::end, ExitStatus::kUnhandled, number};
}

void PrintLine(Run& run, std::string_view text) {
  run.host.console().Print(text, true);
}

// The note lands on row 16 from column 2, so the caller must have blanked that row first or old
// text would show around it. Only the note is in the highlight colour; the text colour is back
// before the flow resumes.
void RedoNote(Run& run, std::string_view note) {
  host::Console& console = run.host.console();
  RunSettings& s = run.settings;
  console.SetColors(s.hilitecolor, s.backcolor);
  host::PrintAt(console, 16, 2, note);
  console.SetColors(s.textcolor, s.backcolor);
  s.reselect = true;
  console.Beep();
}

// PlainInteger brings its own blanks, so the label ends without one: "Error No." and 62 give
// "Error No. 62 ".
void TraceError(Run& run, std::string_view label, int number) {
  TraceLine(run, label, report::PlainInteger(number));
}

}  // namespace

Outcome filerr(Run& run, int number) {
  RunSettings& s = run.settings;
  // Both numbers go back to restartcolors with reselect set. A refused target also sets redonote
  // and redomenu and beeps; a listing that is too long sets reevaluate and redraw in silence.
  // Neither prints a line or deletes the listing.
  if (number == kTargetRefused || number == kListingTooLong) {
    s.reselect = true;
    if (number == kTargetRefused) {
      s.redonote = true;
      s.redomenu = true;
      run.host.console().Beep();
    } else {
      s.reevaluate = true;
      s.redraw = true;
    }
    return Resume(Point::restartcolors);
  }
  // The message still prints in the run's colours; 7 on 0 holds from the trace line on.
  if (number == kFileNotFound) {
    PrintLine(run, "");
    PrintLine(run, "File not found... TallyGap closed.");
    run.host.console().SetColors(7, 0);
    TraceError(run, "; filerr: Error No.", number);
    DeleteListing(run);
    return End(ExitStatus::kRefused);
  }
  return Unhandled(number);
}

// The error number plays no part: any failure turns the log off through both flags and goes back
// to menustart.
Outcome logerr(Run& run, int) {
  run.settings.logready = false;
  run.settings.viewlog = false;
  return Resume(Point::menustart);
}

Outcome errtrap(Run& run, int number) {
  // Tested before the number, so in Command Mode no later rule is reached: error 53 ends with
  // kRefused here, but with kOrdinary in Menu Mode.
  if (run.settings.cmdmode) {
    PrintLine(run, "");
    // A listing that filled C: is no empty target.
    PrintLine(run, number == kDiskFull ? "Disk full: " + std::string(kDiskFullCause)
                                       : std::string("No file(s) found"));
    TraceError(run, "; errtrap: Error No.", number);
    DeleteListing(run);
    return End(ExitStatus::kRefused);
  }
  if (number == kFileNotFound) {
    PrintLine(run, "");
    PrintLine(run, "TallyGap closed...");
    run.host.console().SetColors(7, 0);
    return End(ExitStatus::kOrdinary);
  }
  host::Console& console = run.host.console();
  if (number == kDriveAorB) {
    BlankRow(console, 18, 40);
    BlankRow(console, 25, 80);
    BlankRow(console, 16, 79);
    BlankRow(console, 19, 50);
    RedoNote(run, "Drive A: or B: not acceptable ... Redo selection");
    return Resume(Point::selectdrive);
  }
  // These three numbers share one answer. Rows 16, 18 to 23 and 25 are blanked before RedoNote
  // writes on row 16; rows 17 and 24 keep their text.
  if (number == kOverflow || number == kInputPastEnd || number == kNoProbeEntry) {
    BlankRow(console, 18, 80);
    BlankRow(console, 25, 80);
    BlankRow(console, 16, 79);
    for (int row = 19; row <= 23; ++row) BlankRow(console, row, 80);
    RedoNote(run, "Drive\\path\\file not acceptable ... Redo selection");
    return Resume(Point::selectdrive);
  }
  return Unhandled(number);
}

Outcome cmdlinerr(Run& run, int number) {
  if (!run.settings.cmdmode) return PassOver();
  // A cluster size of 0 means that none is known yet, and the failing operation is then passed
  // over. Once a size is set, the same error ends the run.
  if (run.settings.clustersize == 0) return PassOver();
  PrintLine(run, "");
  PrintLine(run, "Invalid or inaccessible drive, path or file ....");
  TraceError(run, "; cmdlinerr: Error No.", number);
  DeleteListing(run);
  return End(ExitStatus::kRefused);
}

Outcome nofileerr(Run& run, int) {
  host::Console& console = run.host.console();
  const RunSettings& s = run.settings;
  // From row 24 on, the listing's message has scrolled the screen by one row, so the text to
  // replace sits one row higher: 24 gives 23, while 10 stays 10.
  const int row = s.resultrow < 24 ? s.resultrow : s.resultrow - 1;
  host::BlankRow(console, row, 75);
  console.Locate(row, 1);
  console.Print("No file(s) found", true);
  // The flag is traced as a number, -1 for true and 0 for false.
  TraceLine(run,
            "; dir finds no file; waswildcard = ", report::PlainReal(s.waswildcard ? -1.0f : 0.0f));
  DeleteListing(run);
  return End(ExitStatus::kRefused);
}

Outcome HandleError(Run& run, int number) {
  try {
    switch (run.trap) {
      case Trap::none: return Unhandled(number);
      case Trap::filerr: return filerr(run, number);
      case Trap::logerr: return logerr(run, number);
      case Trap::errtrap: return errtrap(run, number);
      case Trap::cmdlinerr: return cmdlinerr(run, number);
      case Trap::nofileerr: return nofileerr(run, number);
    }
  } catch (const DosError& inner) {
    // The inner number replaces the one being handled: if deleting the listing fails with 70 while
    // 62 is handled, 70 is reported. Only DosError is caught; other exceptions pass through.
    return Unhandled(inner.number);
  }
  return Unhandled(number);
}

void TraceLine(Run& run, std::string_view label, std::string_view number_text) {
  if (!run.settings.debugmode) return;
  // Works on a copy, so tracetext stays as it was. No separator is added: "step7", "; errtrap:
  // Error No." and " 62 " join as they are, which is why the labels start with "; ".
  std::string line = run.settings.tracetext;
  line += label;
  line += number_text;
  run.host.console().Print(line, true);
}

void DeleteListing(Run& run) {
  // A trap can fire before a listing was written, hence the test. An error from Delete leaves
  // through the calling trap and becomes HandleError's unhandled outcome.
  if (run.host.Exists(run::kListing)) run.host.Delete(run::kListing);
}

}  // namespace driver
