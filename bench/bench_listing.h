// The listing the evaluation benchmarks read: a million lines in the long-name layout, in
// directory blocks of 40 entries (header, ".", "..", files and sub-directories, summary), with
// files of up to 20 MB, and the pass over it with or without the progress bar.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "analysis/listing_parser.h"
#include "analysis/waste_accumulator.h"
#include "host/host.h"
#include "host/text_line_reader.h"
#include "menu/progress_bar.h"
#include "run/run_settings.h"

namespace bench {

inline constexpr int kLines = 1000000;

inline std::string Grouped(std::uint32_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<std::size_t>(i), ",");
  }
  return digits;
}

inline std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

inline std::string MakeListing() {
  std::mt19937 random(1995);
  std::string text = " Volume in drive C is BENCH\r\n Volume Serial Number is 1995-0824\r\n\r\n";
  int lines = 3;
  int directory = 0;
  while (lines < kLines) {
    text += " Directory of C:\\DATA\\DIR" + std::to_string(++directory) + "\r\n\r\n";
    text += ".              <DIR>        08-24-95  9:30a .\r\n";
    text += "..             <DIR>        08-24-95  9:30a ..\r\n";
    lines += 4;
    for (int i = 0; i < 40 && lines < kLines - 3; ++i, ++lines) {
      const std::string name = "FILE" + std::to_string(i + 1000);
      if (i % 10 == 9) {
        text +=
            name + "       <DIR>        08-24-95  9:30a Sub folder " + std::to_string(i) + "\r\n";
        continue;
      }
      const auto size = static_cast<std::uint32_t>(random() % (i % 3 == 0 ? 20000000u : 70000u));
      text += name + " DAT" + Padded(Grouped(size), 14) + "  08-24-95  9:30a " + name +
              " with a long name.dat\r\n";
    }
    text +=
        "        36 file(s)     12,345,678 bytes\r\n         4 dir(s)  1,234,567,890 bytes "
        "free\r\n";
    lines += 2;
  }
  return text;
}

inline const std::string& Listing() {
  static const std::string listing = MakeListing();
  return listing;
}

/// The settings of a pass over the listing with clusters of 4,096 bytes, its check done.
inline run::RunSettings Settings() {
  run::RunSettings settings;
  settings.clustersize = 4096;
  settings.textcolor = 11;
  settings.hilitecolor = 14;
  settings.backcolor = 1;
  settings.listinglength = static_cast<float>(Listing().size());
  host::TextLineReader lines(Listing());
  settings.datecolumn = analysis::CheckLines(lines).datecolumn;
  return settings;
}

/// The pass over the whole listing per iteration; with a console the bar is drawn on it.
inline void Pass(benchmark::State& state, host::Console* console) {
  const std::string& listing = Listing();
  run::RunSettings settings = Settings();
  for (auto _ : state) {
    host::TextLineReader pass(listing);
    run::WasteTotals totals;
    if (console == nullptr) {
      analysis::EvaluateLines(pass, settings, totals);
    } else {
      menu::ProgressBar bar(*console, settings);
      analysis::EvaluateLines(pass, settings, totals,
                              [&bar](std::int64_t) { return bar.Update(); });
    }
    benchmark::DoNotOptimize(totals);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
}

}  // namespace bench
