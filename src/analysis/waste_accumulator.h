// The evaluation pass: every entry of the listing sorted into Short or Long files for the
// cluster size, and the waste totals summed.
#pragma once

#include <cstdint>
#include <functional>

#include "host/host.h"
#include "run/run.h"
#include "run/run_settings.h"
#include "run/waste_totals.h"

namespace analysis {

/// Adds one file of `size` bytes (above 0) for clusters of `clustersize` bytes (1 or more):
/// a Short file when it fits one cluster, else a Long file. Sums stay single-precision.
void AddFile(run::WasteTotals& totals, float size, float clustersize);

/// Told how far the pass has come: called with the bytes read so far at the first line and
/// then once they reach the count it returned last.
using ProgressReport = std::function<std::int64_t(std::int64_t bytesread)>;

/// The pass proper over the lines of a listing: `bytesread` and the counts and
/// `longclusters` start from 0, the wasted sums go on from what they hold. `bytesread` grows
/// towards `listinglength`, reported to `progress` when one is given.
void EvaluateLines(host::LineReader& lines, run::RunSettings& settings, run::WasteTotals& totals,
                   const ProgressReport& progress = {});

/// The pass over "c:\tempdir.tm~"; its errors go to the trap.
void EvaluationPass(run::Run& run, const ProgressReport& progress = {});

/// The figures derived from the pass: the count of all files and the bytes allocated.
void FormTotals(run::WasteTotals& totals, float clustersize);
void FormTotals(run::Run& run);

}  // namespace analysis
