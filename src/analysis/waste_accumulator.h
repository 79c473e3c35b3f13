// The evaluation pass: every entry of the listing sorted into Short or Long files for the
// cluster size, the waste totals summed, and in Menu Mode the progress frame and bar.
#pragma once

#include "host/host.h"
#include "run/run.h"
#include "run/run_settings.h"
#include "run/waste_totals.h"

namespace analysis {

/// Adds one file of `size` bytes (above 0) for clusters of `clustersize` bytes (1 or more):
/// a Short file when it fits one cluster, else a Long file. Sums stay single-precision.
void AddFile(run::WasteTotals& totals, float size, float clustersize);

/// The pass proper over the lines of a listing: `bytesread` and the counts and
/// `longclusters` start from 0, the wasted sums go on from what they hold. With a console the
/// progress bar is drawn as `bytesread` grows towards `listinglength`.
void EvaluateLines(host::LineReader& lines, run::RunSettings& settings, run::WasteTotals& totals,
                   host::Console* bar);

/// The pass over "c:\tempdir.tm~", with the bar in Menu Mode; its errors go to the trap.
void EvaluationPass(run::Run& run);

/// The figures derived from the pass: the count of all files and the bytes allocated.
void FormTotals(run::WasteTotals& totals, float clustersize);
void FormTotals(run::Run& run);

/// The frame of the progress bar on rows 18 and 19, in the normal text colours.
void DrawProgressFrame(host::Console& console, const run::RunSettings& settings);
void DrawProgressFrame(run::Run& run);

}  // namespace analysis
