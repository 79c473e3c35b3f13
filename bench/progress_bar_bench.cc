// What the Menu Mode progress bar costs the evaluation pass when it is drawn the way the full
// screen draws it: into the console's screen of cells, with the rows that changed handed to a
// renderer at most about 60 times a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/listing_parser.h"
#include "analysis/text_line_reader.h"
#include "analysis/waste_accumulator.h"
#include "host/dos_console.h"
#include "run/run_settings.h"

namespace {

constexpr int kLines = 1000000;

/// A million lines: directory blocks of 40 entries in the long-name layout.
std::string MakeListing() {
  std::string text = " Volume in drive C is BENCH\r\n Volume Serial Number is 1995-0824\r\n\r\n";
  int lines = 3;
  std::uint32_t seed = 1995;
  for (int directory = 1; lines < kLines; ++directory) {
    text += " Directory of C:\\DATA\\DIR" + std::to_string(directory) + "\r\n\r\n";
    lines += 2;
    for (int i = 0; i < 40 && lines < kLines - 1; ++i, ++lines) {
      seed = seed * 1103515245u + 12345u;
      std::string size = std::to_string(seed % 9000000u);
      size.insert(0, 14 - size.size(), ' ');
      text += "FILE" + std::to_string(1000 + i) + "  DAT" + size + "  08-24-95  9:30a file " +
              std::to_string(i) + ".dat\r\n";
    }
    text += "        40 file(s)     12,345,678 bytes\r\n";
    ++lines;
  }
  return text;
}

const std::string& Listing() {
  static const std::string listing = MakeListing();
  return listing;
}

class NullSink : public host::StreamSink {
 public:
  void WriteOut(std::string_view) override {}
  void WriteErr(std::string_view) override {}
  bool OutIsTerminal() override { return false; }
  std::string ReadKey() override { return {}; }
  void Beep() override {}
  void Restore() override {}
};

/// Draws as the terminal renderer does, minus the terminal: no more often than every 16 ms
/// unless asked, and then the cells of every row that changed.
class CopyingRenderer : public host::Renderer {
 public:
  void Enter() override {}
  bool Draw(const host::ScreenBuffer& screen, bool now) override {
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - last_ < std::chrono::milliseconds(16)) return false;
    last_ = time;
    for (int row = 1; row <= host::kRows; ++row) {
      if (!screen.RowDirty(row)) continue;
      for (int column = 1; column <= host::kColumns; ++column) {
        benchmark::DoNotOptimize(screen.at(row, column));
      }
    }
    return true;
  }
  std::string PollKey(int) override { return {}; }
  void Beep() override {}
  void Leave() override {}
  void Suspend() override {}
  void Resume() override {}

 private:
  std::chrono::steady_clock::time_point last_{};
};

void Pass(benchmark::State& state, host::Console* bar) {
  const std::string& listing = Listing();
  run::RunSettings settings;
  settings.clustersize = 4096;
  settings.textcolor = 11;
  settings.hilitecolor = 14;
  settings.backcolor = 1;
  settings.listinglength = static_cast<float>(listing.size());
  analysis::TextLineReader check(listing);
  settings.datecolumn = analysis::CheckLines(check).datecolumn;
  for (auto _ : state) {
    analysis::TextLineReader pass(listing);
    run::WasteTotals totals;
    analysis::EvaluateLines(pass, settings, totals, bar);
    benchmark::DoNotOptimize(totals);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
}

void BM_PassWithoutBar(benchmark::State& state) { Pass(state, nullptr); }
BENCHMARK(BM_PassWithoutBar)->Unit(benchmark::kMillisecond);

void BM_PassWithBarOnTheScreen(benchmark::State& state) {
  static const volatile std::sig_atomic_t no_signal = 0;
  host::DosConsole console(std::make_unique<NullSink>(), std::make_unique<CopyingRenderer>(),
                           &no_signal);
  console.TextMode();
  Pass(state, &console);
}
BENCHMARK(BM_PassWithBarOnTheScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
