// What checking the names adds to a walk: NameChecks over a million names (a tenth of them
// long, one in fifty beyond ASCII) in folders of a thousand, each folder's names compared
// without case.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_names.h"
#include "compare/name_checks.h"

namespace {

using bench::kNames;
using bench::kPerFolder;

void BM_NameChecks(benchmark::State& state) {
  // The short ones all different.
  static const std::vector<std::string> names = bench::MakeNames(bench::kNames);
  for (auto _ : state) {
    compare::NameChecks checks;
    for (int i = 0; i < kNames; ++i) {
      if (i % kPerFolder == 0) checks.Folder("folder " + std::to_string(i / kPerFolder));
      checks.Entry({names[static_cast<std::size_t>(i)], 1000, false});
    }
    benchmark::DoNotOptimize(checks.Findings().same_names);
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_NameChecks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
