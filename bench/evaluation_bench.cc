// Speed of the listing check and the evaluation pass over a listing of a million lines in the
// long-name layout, and what the Menu Mode progress bar adds to the pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "analysis/listing_parser.h"
#include "analysis/waste_accumulator.h"
#include "bench_listing.h"
#include "host/text_line_reader.h"
#include "run/run_settings.h"
#include "support/null_console.h"

namespace {

void BM_CheckAndPass(benchmark::State& state) {
  const std::string& listing = bench::Listing();
  run::RunSettings settings = bench::Settings();
  for (auto _ : state) {
    host::TextLineReader check(listing);
    const analysis::ListingCheck found = analysis::CheckLines(check);
    settings.datecolumn = found.datecolumn;
    host::TextLineReader pass(listing);
    run::WasteTotals totals;
    analysis::EvaluateLines(pass, settings, totals);
    analysis::FormTotals(totals, settings.clustersize);
    benchmark::DoNotOptimize(totals);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
  state.counters["lines"] = bench::kLines;
}
BENCHMARK(BM_CheckAndPass)->Unit(benchmark::kMillisecond);

void BM_PassWithoutBar(benchmark::State& state) {
  bench::Pass(state, nullptr);
}
BENCHMARK(BM_PassWithoutBar)->Unit(benchmark::kMillisecond);

void BM_PassWithBar(benchmark::State& state) {
  test_support::NullConsole console;
  bench::Pass(state, &console);
}
BENCHMARK(BM_PassWithBar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
