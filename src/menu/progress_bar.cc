// The progress frame and bar of Menu Mode's evaluation pass.
#include "menu/progress_bar.h"

#include <cmath>
#include <limits>
#include <string>

#include "analysis/waste_accumulator.h"
#include "host/console_rows.h"

namespace menu {
namespace {

constexpr int kBarRow = 18;
constexpr int kBarColumn = 18;
constexpr float kBarCells = 50;
constexpr char kFilledCell = '\xB2';
constexpr char kEmptyCell = '\xB0';

}  // namespace

std::int64_t ProgressBar::Update() {
  float cells = std::nearbyint((settings_.bytesread * 50.0f + 50.0f) / settings_.listinglength);
  // A listing that grew after its length was taken must not run the bar past its frame.
  if (!(cells >= 0)) cells = 0;
  if (cells > kBarCells) cells = kBarCells;
  settings_.barlength = cells;
  const double next_change = NextChange(cells);
  if (cells != drawn_) {
    drawn_ = cells;
    console_.SetColors(settings_.hilitecolor, settings_.backcolor);
    console_.Locate(kBarRow, kBarColumn);
    console_.Print(std::string(static_cast<std::size_t>(cells), kFilledCell), true);
  }
  // The bar only grows with the bytes read; below the point where it could next change it
  // keeps its length, so the division is left out for all but about 50 lines.
  if (next_change >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(std::ceil(next_change));
}

/// Safely below the byte count at which the bar reaches `cells` + 1 cells (the rounding of
/// the single-precision quotient is far inside the margin).
double ProgressBar::NextChange(float cells) const {
  if (cells >= kBarCells) return HUGE_VAL;
  const double length = static_cast<double>(settings_.listinglength);
  const double exact = ((static_cast<double>(cells) + 0.5) * length - 50.0) / 50.0;
  return exact - std::fabs(exact) * 1e-4 - 8.0;
}

void DrawProgressFrame(host::Console& console, const run::RunSettings& settings) {
  console.SetColors(settings.textcolor, settings.backcolor);
  console.Locate(kBarRow, 1);
  console.Print("Evaluating...(%) " + std::string(static_cast<std::size_t>(kBarCells), kEmptyCell),
                true);
  host::PrintAt(console, kBarRow + 1, 17, "0");
  host::PrintAt(console, kBarRow + 1, 42, "50");
  host::PrintAt(console, kBarRow + 1, 68, "100");
}

void DrawProgressFrame(run::Run& run) {
  DrawProgressFrame(run.host.console(), run.settings);
}

void EvaluationPassWithBar(run::Run& run) {
  host::Console& console = run.host.console();
  ProgressBar bar(console, run.settings);
  analysis::EvaluationPass(run, [&bar](std::int64_t) { return bar.Update(); });
  console.SetColors(run.settings.textcolor, run.settings.backcolor);
}

}  // namespace menu
