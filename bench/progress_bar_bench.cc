// What the Menu Mode progress bar costs the evaluation pass when it is drawn the way the full
// screen draws it: into the console's screen of cells, with the rows that changed handed to a
// renderer at most about 60 times a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bench_listing.h"
#include "host/console/dos_console.h"

namespace {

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

void BM_PassWithoutBar(benchmark::State& state) {
  bench::Pass(state, nullptr);
}
BENCHMARK(BM_PassWithoutBar)->Unit(benchmark::kMillisecond);

void BM_PassWithBarOnTheScreen(benchmark::State& state) {
  static const volatile std::sig_atomic_t no_signal = 0;
  host::DosConsole console(std::make_unique<NullSink>(), std::make_unique<CopyingRenderer>(),
                           &no_signal);
  console.TextMode();
  bench::Pass(state, &console);
}
BENCHMARK(BM_PassWithBarOnTheScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
