// The Command Mode pass.
#include "driver/command_mode.h"

#include "analysis/listing_capture.h"
#include "analysis/listing_parser.h"
#include "driver/command_line.h"
#include "driver/traps.h"
#include "host/held_messages.h"
#include "probes/cluster_detection.h"
#include "report/number_format.h"
#include "report/results_table.h"

namespace driver {

using run::Attempt;
using run::ExitStatus;
using run::Point;
using run::Run;
using run::RunSettings;
using run::Trap;
namespace {

Point EndRun(Run& run, ExitStatus exit) {
  run.exit = exit;
  return Point::end;
}

/// The first listing, without sub-directories: one sized entry makes the target a single
/// file. Returns false when the run ends because nothing is there to measure. Its messages
/// are held by the caller and shown only when the run ends before the main listing, which
/// otherwise says again what they say. A wildcard's flat listing that finds nothing has
/// nothing to say: it finds nothing as a matter of course.
bool FirstListing(Run& run, host::HeldMessages& messages) {
  RunSettings& s = run.settings;
  analysis::ListingCommand(run, s.dirflat);
  analysis::CheckListing(run.host, s);
  if (s.entrycount == 1 && s.sizedcount == 1) {
    s.nosubdirsasked = true;
    s.singlefile = true;
  } else if (s.datecolumn == 0 && s.wildcard) {
    messages.Drop();
  } else if (s.datecolumn == 0) {
    messages.Show();
    TraceLine(run, "; dir finds no file; waswildcard = ",
              report::PlainReal(s.waswildcard ? -1.0f : 0.0f));
    DeleteListing(run);
    return false;
  }
  return true;
}

/// Finds the cluster size when none was given. Returns false when none was found; the first
/// listing's messages, still held, are then shown before the run's last line. (CHKDSK's are
/// held with them: it has something to say only when it finds no size.)
bool DetectedSize(Run& run, host::HeldMessages& messages) {
  RunSettings& s = run.settings;
  if (s.sizegiven) return true;
  if (s.debugmode) s.tracetext = "step4";
  s.detectedsize = probes::DetectClusterSize(run);
  s.clustersize = s.detectedsize;
  if (s.clustersize != 0) return true;
  messages.Show();
  host::Console& console = run.host.console();
  console.Locate(console.Row(), 1);
  console.Print("Cluster size not detected --- selected size required.", true);
  // Still under cmdlinerr with no size: a deletion that fails is passed over.
  Attempt(run, [&] { DeleteListing(run); });
  return false;
}

void Heading(Run& run) {
  RunSettings& s = run.settings;
  host::Console& console = run.host.console();
  console.Print("", true);
  std::string target = " drive:[path][file] ........ " + s.targetbrief;
  if (s.nosubdirsasked && !s.singlefile) target += " (w/o subdir files)";
  console.Print(target, true);
  const std::string label =
      s.sizegiven ? " Selected Cluster Size ....." : " Actual Cluster Size .......";
  console.Print(label + report::PlainReal(s.clustersize) + "bytes", true);
  console.Print("", true);
  console.Print("Processing... ", false);
  s.resultrow = console.Row();
}

}  // namespace

std::string BriefTarget(const RunSettings& s) {
  const std::string& target = s.target;
  if (s.nosubdirsasked && !s.singlefile && target.size() > 27) {
    return target.substr(0, 3) + ".." + target.substr(target.size() - 24);
  }
  if (target.size() > 47) return target.substr(0, 3) + ".." + target.substr(target.size() - 44);
  return target;
}

Point Refuse(Run& run, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) run.host.console().Print(line, true);
  return EndRun(run, ExitStatus::kRefused);
}

Point CommandModePass(Run& run) {
  RunSettings& s = run.settings;
  s.cmdmode = true;
  run.trap = Trap::cmdlinerr;
  if (const auto refusal = ParseTarget(run); !refusal.empty()) return Refuse(run, refusal);
  run.trap = Trap::errtrap;
  if (s.target.find('*') != std::string::npos) s.wildcard = true;
  if (s.doubleslash) s.wildcard = false;
  host::HeldMessages messages(run.host.console());
  if (!FirstListing(run, messages)) return EndRun(run, ExitStatus::kRefused);
  s.targetbrief = BriefTarget(s);
  s.listnosubdirs = s.nosubdirsasked && !s.wildcard;
  run.trap = Trap::cmdlinerr;
  if (!DetectedSize(run, messages)) return EndRun(run, ExitStatus::kRefused);
  messages.Drop();
  run.totals.shortwasted = 0;
  run.totals.longwasted = 0;
  Heading(run);
  return Point::capture;
}

Point CommandResults(Run& run) {
  host::Console& console = run.host.console();
  // The messages for folders the listing could not read stand below "Processing... ": the
  // table follows them instead of being written over them.
  console.Locate(run.settings.foldersleftout > 0 ? console.Row() : run.settings.resultrow, 1);
  for (const std::string& line : report::TableLines(run.totals)) console.Print(line, true);
  if (run.settings.foldersleftout > 0)
    console.Print(report::LeftOutNote(run.settings.foldersleftout), true);
  DeleteListing(run);
  // The table of what could be read, and a status that says folders were left out.
  return EndRun(run,
                run.settings.foldersleftout > 0 ? ExitStatus::kRefused : ExitStatus::kOrdinary);
}

}  // namespace driver
