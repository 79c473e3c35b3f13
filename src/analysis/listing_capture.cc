// The listing capture.
#include "analysis/listing_capture.h"

#include <string>

#include "analysis/listing_parser.h"
#include "host/held_messages.h"
#include "run/errors.h"

namespace analysis {

using run::Point;
using run::Trap;

void ListingCommand(run::Run& run, std::string_view switches) {
  run::RunSettings& s = run.settings;
  if (s.quotetarget) {
    s.savedtarget = s.target;
    s.target = "\"" + s.savedtarget + "\"";
  }
  std::string command = "dir " + s.target;
  command += switches;
  // The plain target is back before the command runs, so an error raised by the run cannot leave
  // quotes in the settings.
  if (s.quotetarget) s.target = s.savedtarget;
  run.host.Run(command);
}

Point CaptureStep(run::Run& run) {
  run::RunSettings& s = run.settings;
  if (!s.nosubdirsasked && !s.wildcard) {
    if (s.debugmode) s.tracetext = "step5";
    run.trap = Trap::errtrap;
    if (s.allsubdirs) {
      s.listnosubdirs = false;
    } else {
      // The main listing says again what the probe's messages say; they are shown only when
      // the run cannot go on.
      host::HeldMessages messages(run.host.console());
      ListingCommand(run, s.dirflat);
      s.listnosubdirs = false;
      CheckListing(run.host, s);
      if (s.entrycount == 1 && s.sizedcount == 1) {
        s.listnosubdirs = true;
      } else if (s.datecolumn == 0) {
        throw run::DosError(run::kNoProbeEntry);
      }
      messages.Drop();
    }
  }
  run.trap = Trap::errtrap;
  if (s.debugmode) s.tracetext = "step6";
  // Only the main listing's folders count: the probe's are among them, its messages unseen.
  const std::uint64_t left_out_before = run.host.FoldersLeftOut();
  ListingCommand(run, s.listnosubdirs && !s.wildcard ? s.dirflat : s.dirtree);
  CheckListing(run.host, s);
  s.foldersleftout = run.host.FoldersLeftOut() - left_out_before;
  if (s.debugmode) s.tracetext = "step7";
  return s.cmdmode ? Point::evaluate : Point::sizecheck;
}

void EmptyListingTest(run::Run& run) {
  // An entry's date column is at least 30, so 0 can only mean that no entry was found.
  if (run.settings.datecolumn != 0) return;
  if (run.settings.cmdmode) {
    run.trap = Trap::nofileerr;
    throw run::DosError(run::kNoFileFound);
  }
  run.trap = Trap::filerr;
  throw run::DosError(run::kTargetRefused);
}

}  // namespace analysis
