// The progress frame and bar of Menu Mode's evaluation pass.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "run/run.h"

namespace menu {

/// Draws the filled part of the bar, touching the console only when it grows or shrinks.
class ProgressBar {
 public:
  ProgressBar(host::Console& console, run::RunSettings& settings)
      : console_(console), settings_(settings) {}

  /// The bar for `bytesread` of `listinglength`; returns the byte count below which its length
  /// cannot change again, so the pass need not report before then.
  std::int64_t Update();

 private:
  double NextChange(float cells) const;

  host::Console& console_;
  run::RunSettings& settings_;
  float drawn_ = -1;
};

/// The frame of the progress bar on rows 18 and 19, in the normal text colours.
void DrawProgressFrame(host::Console& console, const run::RunSettings& settings);
void DrawProgressFrame(run::Run& run);

/// The evaluation pass with the bar drawn as it goes; the normal text colours afterwards.
void EvaluationPassWithBar(run::Run& run);

}  // namespace menu
