// The evaluation pass.
#include "analysis/waste_accumulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/listing_parser.h"
#include "analysis/number_reading.h"
#include "run/errors.h"
#include "run/scratch_files.h"

namespace analysis {
namespace {

constexpr float kBeyond64Bits = 0x1p63f;

/// A single-precision sum; one beyond single precision raises 6 (overflow).
float Sum(float a, float b) {
  return StoreSingle(static_cast<double>(a) + static_cast<double>(b));
}

float Product(float a, float b) {
  return StoreSingle(static_cast<double>(a) * static_cast<double>(b));
}

/// std::llround, without the library call for the values a listing holds: below 2^23 one half
/// added in double precision and cut off rounds half away from zero as llround does (the sum
/// is exact wherever it could reach the next whole number), and from 2^23 to 2^63 every single
/// is a whole number.
std::int64_t Rounded(float value) {
  if (value >= 0 && value < 0x1p23f) {
    return static_cast<std::int64_t>(static_cast<double>(value) + 0.5);
  }
  if (value >= 0x1p23f && value < 0x1p63f) return static_cast<std::int64_t>(value);
  return std::llround(value);
}

/// The remainder of a division by a power of two is a mask: no division for the cluster sizes
/// of real disks.
std::int64_t Remainder(std::int64_t dividend, std::int64_t divisor) {
  if (dividend >= 0 && (divisor & (divisor - 1)) == 0) return dividend & (divisor - 1);
  return dividend % divisor;
}

}  // namespace

void AddFile(run::WasteTotals& totals, float size, float clustersize) {
  if (size <= clustersize) {
    totals.shortwasted = Sum(totals.shortwasted, clustersize - size);
    ++totals.shortcount;
    return;
  }
  // The remainder is taken in 64 bits: FAT32 files reach 4 GiB - 1 bytes. A cluster size
  // under half a byte, which only a foreign disk report could claim, divides as one byte.
  // A size beyond 64 bits (only a foreign listing holds one) cannot be divided: overflow.
  if (size >= kBeyond64Bits) throw run::DosError(run::kOverflow);
  const std::int64_t cluster = std::max<std::int64_t>(Rounded(clustersize), 1);
  const std::int64_t remainder = Remainder(Rounded(size), cluster);
  if (remainder > 0) {
    totals.longwasted = Sum(totals.longwasted, clustersize - static_cast<float>(remainder));
  }
  ++totals.longcount;
  totals.longclusters = Sum(totals.longclusters, std::floor(size / clustersize));
  if (remainder > 0) totals.longclusters = Sum(totals.longclusters, 1.0f);
}

void EvaluateLines(host::LineReader& lines, run::RunSettings& settings, run::WasteTotals& totals,
                   const ProgressReport& progress) {
  settings.bytesread = 0;
  totals.shortcount = 0;
  totals.longcount = 0;
  totals.longclusters = 0;
  // A date column beyond the range of int (a line of 2 GiB) matches no line.
  const int datecolumn = settings.datecolumn < 0x1p31f ? static_cast<int>(settings.datecolumn) : 0;
  const float clustersize = settings.clustersize;
  // Counted exactly and stored single-precision: summed in single precision, the lengths of a
  // listing above 16 MiB would drift away from the file's length.
  std::int64_t bytesread = 0;
  std::int64_t next_report = 0;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.ReadLine();
    bytesread += static_cast<std::int64_t>(line.size()) + 2;
    settings.bytesread = static_cast<float>(bytesread);
    float size = 0;
    if (ParseEntrySize(line, datecolumn, size) && size > 0) AddFile(totals, size, clustersize);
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
  totals.shortallocated = Product(static_cast<float>(totals.shortcount), clustersize);
  totals.longallocated = Product(totals.longclusters, clustersize);
  totals.allallocated = Sum(totals.shortallocated, totals.longallocated);
  // The table adds the wasted sums of All files itself: that sum must be a single too.
  Sum(totals.shortwasted, totals.longwasted);
}

void FormTotals(run::Run& run) {
  FormTotals(run.totals, run.settings.clustersize);
  if (run.settings.debugmode) run.settings.tracetext = "step10";
}

}  // namespace analysis
