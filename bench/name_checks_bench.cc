// What checking the names adds to a walk: NameChecks over a million names (a tenth of them
// long, one in fifty beyond ASCII) in folders of a thousand, each folder's names compared
// without case.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "compare/name_checks.h"

namespace {

constexpr int kNames = 1'000'000;
constexpr int kPerFolder = 1000;

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made;
    made.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
      if (i % 50 == 0)
        made.push_back("\xc3\xa9t\xc3\xa9 " + std::to_string(i) + ".jpg");
      else if (i % 10 == 0)
        made.push_back("a holiday picture from the beach number " + std::to_string(i) + ".jpeg");
      else
        made.push_back("IMG_" + std::to_string(i) + ".JPG");
    }
    return made;
  }();
  return names;
}

void BM_NameChecks(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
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
