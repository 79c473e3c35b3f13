// The evaluation pass and its progress bar.
#include "analysis/waste_accumulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/listing_parser.h"
#include "driver/errors.h"
#include "driver/text.h"

namespace analysis {
namespace {

constexpr const char* kListing = "c:\\tempdir.tm~";
constexpr int kBarRow = 18;
constexpr int kBarColumn = 18;
constexpr float kBarCells = 50;
constexpr char kFilledCell = '\xB2';
constexpr char kEmptyCell = '\xB0';
constexpr float kBeyond64Bits = 0x1p63f;

/// Draws the filled part of the bar, touching the console only when it grows or shrinks.
class ProgressBar {
 public:
  ProgressBar(host::Console& console, driver::RunSettings& settings)
      : console_(console), settings_(settings) {}

  void Update(std::int64_t bytesread) {
    // The bar only grows with `bytesread`; below the point where it could next change it
    // keeps its length, so the division is left out for all but about 50 lines.
    if (static_cast<double>(bytesread) < next_change_) return;
    float cells = std::nearbyint((settings_.bytesread * 50.0f + 50.0f) / settings_.listinglength);
    // A listing that grew after its length was taken must not run the bar past its frame.
    if (!(cells >= 0)) cells = 0;
    if (cells > kBarCells) cells = kBarCells;
    settings_.barlength = cells;
    next_change_ = NextChange(cells);
    if (cells == drawn_) return;
    drawn_ = cells;
    console_.SetColors(settings_.hilitecolor, settings_.backcolor);
    console_.Locate(kBarRow, kBarColumn);
    console_.Print(std::string(static_cast<std::size_t>(cells), kFilledCell), true);
  }

 private:
  /// Safely below the byte count at which the bar reaches `cells` + 1 cells (the rounding of
  /// the single-precision quotient is far inside the margin).
  double NextChange(float cells) const {
    if (cells >= kBarCells) return HUGE_VAL;
    const double length = static_cast<double>(settings_.listinglength);
    const double exact = ((static_cast<double>(cells) + 0.5) * length - 50.0) / 50.0;
    return exact - std::fabs(exact) * 1e-4 - 8.0;
  }

  host::Console& console_;
  driver::RunSettings& settings_;
  float drawn_ = -1;
  double next_change_ = -HUGE_VAL;
};

/// A single-precision sum; one beyond single precision raises 6 (overflow).
float Sum(float a, float b) {
  return driver::StoreSingle(static_cast<double>(a) + static_cast<double>(b));
}

float Product(float a, float b) {
  return driver::StoreSingle(static_cast<double>(a) * static_cast<double>(b));
}

}  // namespace

void AddFile(WasteTotals& totals, float size, float clustersize) {
  if (size <= clustersize) {
    totals.shortwasted = Sum(totals.shortwasted, clustersize - size);
    ++totals.shortcount;
    return;
  }
  // The remainder is taken in 64 bits: FAT32 files reach 4 GiB - 1 bytes. A cluster size
  // under half a byte, which only a foreign disk report could claim, divides as one byte.
  // A size beyond 64 bits (only a foreign listing holds one) cannot be divided: overflow.
  if (size >= kBeyond64Bits) throw driver::DosError(driver::kOverflow);
  const std::int64_t cluster = std::max<std::int64_t>(std::llround(clustersize), 1);
  const std::int64_t remainder = std::llround(size) % cluster;
  if (remainder > 0) {
    totals.longwasted = Sum(totals.longwasted, clustersize - static_cast<float>(remainder));
  }
  ++totals.longcount;
  totals.longclusters = Sum(totals.longclusters, std::floor(size / clustersize));
  if (remainder > 0) totals.longclusters = Sum(totals.longclusters, 1.0f);
}

void EvaluateLines(host::LineReader& lines, driver::RunSettings& settings, WasteTotals& totals,
                   host::Console* console) {
  settings.bytesread = 0;
  totals.shortcount = 0;
  totals.longcount = 0;
  totals.longclusters = 0;
  std::optional<ProgressBar> bar;
  if (console != nullptr) bar.emplace(*console, settings);
  const int datecolumn = static_cast<int>(settings.datecolumn);
  const float clustersize = settings.clustersize;
  // Counted exactly and stored single-precision: summed in single precision, the lengths of a
  // listing above 16 MiB would drift away from the file's length.
  std::int64_t bytesread = 0;
  while (!lines.AtEnd()) {
    const std::string_view line = lines.ReadLine();
    bytesread += static_cast<std::int64_t>(line.size()) + 2;
    settings.bytesread = static_cast<float>(bytesread);
    const std::optional<float> size = ParseEntrySize(line, datecolumn);
    if (size && *size > 0) AddFile(totals, *size, clustersize);
    if (bar) bar->Update(bytesread);
  }
}

void EvaluationPass(driver::Run& run) {
  driver::RunSettings& settings = run.settings;
  if (settings.debugmode) settings.tracetext = "step8";
  settings.bytesread = 0;
  run.totals.shortcount = 0;
  run.totals.longcount = 0;
  run.totals.longclusters = 0;
  const auto lines = run.host.OpenLines(kListing);
  if (settings.debugmode) settings.tracetext = "step9";
  host::Console& console = run.host.console();
  EvaluateLines(*lines, settings, run.totals, settings.cmdmode ? nullptr : &console);
  if (!settings.cmdmode) console.SetColors(settings.textcolor, settings.backcolor);
}

void FormTotals(WasteTotals& totals, float clustersize) {
  totals.allcount = totals.longcount + totals.shortcount;
  totals.shortallocated = Product(static_cast<float>(totals.shortcount), clustersize);
  totals.longallocated = Product(totals.longclusters, clustersize);
  totals.allallocated = Sum(totals.shortallocated, totals.longallocated);
  // The table adds the wasted sums of All files itself: that sum must be a single too.
  Sum(totals.shortwasted, totals.longwasted);
}

void FormTotals(driver::Run& run) {
  FormTotals(run.totals, run.settings.clustersize);
  if (run.settings.debugmode) run.settings.tracetext = "step10";
}

void DrawProgressFrame(host::Console& console, const driver::RunSettings& settings) {
  console.SetColors(settings.textcolor, settings.backcolor);
  console.Locate(kBarRow, 1);
  console.Print("Evaluating...(%) " + std::string(static_cast<std::size_t>(kBarCells), kEmptyCell),
                true);
  console.Locate(kBarRow + 1, 17);
  console.Print("0", false);
  console.Locate(kBarRow + 1, 42);
  console.Print("50", false);
  console.Locate(kBarRow + 1, 68);
  console.Print("100", false);
}

void DrawProgressFrame(driver::Run& run) {
  DrawProgressFrame(run.host.console(), run.settings);
}

}  // namespace analysis
