// Speed of the listing check and the evaluation pass over a listing of a million lines in the
// long-name layout, and what the Menu Mode progress bar adds to the pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "analysis/listing_parser.h"
#include "analysis/text_line_reader.h"
#include "analysis/waste_accumulator.h"
#include "run/run_settings.h"

namespace {

constexpr int kLines = 1000000;

std::string Grouped(std::uint32_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
    digits.insert(static_cast<std::size_t>(i), ",");
  }
  return digits;
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

/// Directory blocks of 40 entries: header, ".", "..", files and sub-directories, summary.
std::string MakeListing() {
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
      text += name + "     DAT" + Padded(Grouped(size), 14) + "  08-24-95  9:30a " + name +
              " with a long name.dat\r\n";
    }
    text +=
        "        36 file(s)     12,345,678 bytes\r\n         4 dir(s)  1,234,567,890 bytes "
        "free\r\n";
    lines += 2;
  }
  return text;
}

const std::string& Listing() {
  static const std::string listing = MakeListing();
  return listing;
}

/// A console that draws nothing: what remains is the bar's own arithmetic and calls.
class NullConsole : public host::Console {
 public:
  void TextMode() override {}
  void SetColors(int, int) override {}
  void Locate(int, int) override {}
  int Row() override { return 1; }
  void Clear() override {}
  void Print(std::string_view text, bool) override { benchmark::DoNotOptimize(text.data()); }
  void Message(std::string_view) override {}
  std::string InKey() override { return {}; }
  void Beep() override {}
  void Leave() override {}
  void Report(std::string_view) override {}
  void Suspend() override {}
  void Resume() override {}
};

run::RunSettings Settings() {
  run::RunSettings settings;
  settings.clustersize = 4096;
  settings.listinglength = static_cast<float>(Listing().size());
  analysis::TextLineReader lines(Listing());
  settings.datecolumn = analysis::CheckLines(lines).datecolumn;
  return settings;
}

void BM_CheckAndPass(benchmark::State& state) {
  const std::string& listing = Listing();
  run::RunSettings settings = Settings();
  for (auto _ : state) {
    analysis::TextLineReader check(listing);
    const analysis::ListingCheck found = analysis::CheckLines(check);
    settings.datecolumn = found.datecolumn;
    analysis::TextLineReader pass(listing);
    run::WasteTotals totals;
    analysis::EvaluateLines(pass, settings, totals, nullptr);
    analysis::FormTotals(totals, settings.clustersize);
    benchmark::DoNotOptimize(totals);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
  state.counters["lines"] = kLines;
}
BENCHMARK(BM_CheckAndPass)->Unit(benchmark::kMillisecond);

void Pass(benchmark::State& state, host::Console* bar) {
  const std::string& listing = Listing();
  run::RunSettings settings = Settings();
  for (auto _ : state) {
    analysis::TextLineReader pass(listing);
    run::WasteTotals totals;
    analysis::EvaluateLines(pass, settings, totals, bar);
    benchmark::DoNotOptimize(totals);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
}

void BM_PassWithoutBar(benchmark::State& state) {
  Pass(state, nullptr);
}
BENCHMARK(BM_PassWithoutBar)->Unit(benchmark::kMillisecond);

void BM_PassWithBar(benchmark::State& state) {
  NullConsole console;
  Pass(state, &console);
}
BENCHMARK(BM_PassWithBar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
