// Speed of the listing check and the evaluation pass over a listing of a million lines in the
// long-name layout, from memory and from a file as the program reads it, and what the Menu Mode
// progress bar adds to the pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/listing_parser.h"
#include "analysis/waste_accumulator.h"
#include "bench_listing.h"
#include "host/files/drive_table.h"
#include "host/files/real_files.h"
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

// The same through the file reader, the listing written once to a scratch folder as C:'s
// "tempdir.tm~" and read from the page cache.
void BM_CheckAndPassFromAFile(benchmark::State& state) {
  const std::string& listing = bench::Listing();
  char folder[] = "/tmp/tallygap-evaluation-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  std::ofstream(std::string(folder) + "/TEMPDIR.TM~", std::ios::binary) << listing;
  host::DriveTable drives;
  drives.Map('C', folder);
  const host::RealFiles files(drives);
  run::RunSettings settings = bench::Settings();
  for (auto _ : state) {
    settings.datecolumn = analysis::CheckLines(*files.OpenLines("c:\\tempdir.tm~")).datecolumn;
    run::WasteTotals totals;
    analysis::EvaluateLines(*files.OpenLines("c:\\tempdir.tm~"), settings, totals);
    benchmark::DoNotOptimize(totals);
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
}
BENCHMARK(BM_CheckAndPassFromAFile)->Unit(benchmark::kMillisecond);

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
