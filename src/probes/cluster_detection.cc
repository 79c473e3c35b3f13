// The cluster-size detection.
#include "probes/cluster_detection.h"

#include <cmath>
#include <memory>
#include <string>

#include "analysis/number_reading.h"
#include "host/text.h"
#include "run/attempt.h"
#include "run/scratch_files.h"

namespace probes {

// Finds the allocation unit by running CHKDSK into a scratch file and scanning it for the first
// line that ends in "unit". The number at the start of the line where the scan stopped is the
// result, provided it is a whole number of 1 or more. Without such a line, the last line read
// supplies the number.
bool IsAllocationUnitLine(std::string_view trimmed_line) {
  return host::EndsWith(trimmed_line, "unit");
}

float ReportLineNumber(std::string_view line) {
  std::string digits(line);
  // Without this "32,768 bytes" would not read as 32768.
  std::erase(digits, ',');
  return analysis::StoreSingle(analysis::ReadNumber(digits));
}

bool CanBeAllocationUnit(float size) {
  return std::isfinite(size) && size >= 1 && size == std::floor(size);
}

float DetectClusterSize(run::Run& run) {
  using run::Attempt;
  host::Host& host = run.host;
  run.settings.actualcluster = 0;
  const std::string drive = run.settings.target.substr(0, 2);
  Attempt(run, [&] { host.Run("chkdsk " + drive + run::Into(run::kDiskReport)); });
  std::unique_ptr<host::LineReader> reader;
  Attempt(run, [&] { reader = host.OpenLines(run::kDiskReport); });
  std::string line;
  // A report that cannot be opened, or a line that cannot be read, ends the search: what was
  // read so far decides.
  while (reader) {
    bool at_end = true;
    if (!Attempt(run, [&] { at_end = reader->AtEnd(); }) || at_end) break;
    if (!Attempt(run, [&] { line = std::string(host::Trim(reader->ReadLine())); })) break;
    if (IsAllocationUnitLine(line)) break;
  }
  // Releases the reader before its file is deleted below.
  reader.reset();
  float size = 0;
  // If reading the number fails and is passed over, `size` keeps its 0.
  Attempt(run, [&] { size = ReportLineNumber(line); });
  if (!CanBeAllocationUnit(size)) size = 0;
  Attempt(run, [&] { host.Delete(run::kDiskReport); });
  run.settings.actualcluster = size;
  return size;
}

}  // namespace probes
