// The evaluation pass.
#include "analysis/waste_accumulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/listing_parser.h"
#include "run/scratch_files.h"

namespace analysis {
void AddFile(run::WasteTotals& totals, float size, float clustersize) {
  if (size <= clustersize) {
    totals.shortwasted = totals.shortwasted + (clustersize - size);
    ++totals.shortcount;
    return;
  }
  // The remainder is taken in 64 bits: FAT32 files reach 4 GiB - 1 bytes. A cluster size
  // under half a byte, which only a foreign disk report could claim, divides as one byte.
  const std::int64_t cluster = std::max<std::int64_t>(std::llround(clustersize), 1);
  const std::int64_t remainder = std::llround(size) % cluster;
  if (remainder > 0) {
    totals.longwasted = totals.longwasted + (clustersize - static_cast<float>(remainder));
  }
  ++totals.longcount;
  totals.longclusters = totals.longclusters + std::floor(size / clustersize);
  if (remainder > 0) totals.longclusters = totals.longclusters + 1.0f;
}

void EvaluateLines(host::LineReader& lines, run::RunSettings& settings, run::WasteTotals& totals,
                   const ProgressReport& progress) {
  settings.bytesread = 0;
  totals.shortcount = 0;
  totals.longcount = 0;
  totals.longclusters = 0;
  const int datecolumn = static_cast<int>(settings.datecolumn);
  const float clustersize = settings.clustersize;
  // Counted exactly and stored single-precision: summed in single precision, the lengths of a
  // listing above 16 MiB would drift away from the file's length.
  std::int64_t bytesread = 0;
  std::int64_t next_report = 0;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.ReadLine();
    bytesread += static_cast<std::int64_t>(line.size()) + 2;
    settings.bytesread = static_cast<float>(bytesread);
    const std::optional<float> size = ParseEntrySize(line, datecolumn);
    if (size && *size > 0) AddFile(totals, *size, clustersize);
    if (progress && bytesread >= next_report) next_report = progress(bytesread);
  }
}

void EvaluationPass(run::Run& run, const ProgressReport& progress) {
  run::RunSettings& settings = run.settings;
  if (settings.debugmode) settings.tracetext = "step8";
  settings.bytesread = 0;
  run.totals.shortcount = 0;
  run.totals.longcount = 0;
  run.totals.longclusters = 0;
  const auto lines = run.host.OpenLines(run::kListing);
  if (settings.debugmode) settings.tracetext = "step9";
  EvaluateLines(*lines, settings, run.totals, progress);
}

void FormTotals(run::WasteTotals& totals, float clustersize) {
  totals.allcount = totals.longcount + totals.shortcount;
  totals.shortallocated = static_cast<float>(totals.shortcount) * clustersize;
  totals.longallocated = totals.longclusters * clustersize;
  totals.allallocated = totals.shortallocated + totals.longallocated;
}

void FormTotals(run::Run& run) {
  FormTotals(run.totals, run.settings.clustersize);
  if (run.settings.debugmode) run.settings.tracetext = "step10";
}

}  // namespace analysis
