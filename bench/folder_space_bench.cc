// What counting the folders' entries adds to a walk: FolderSpace over a million names (a tenth
// of them long, one in fifty beyond ASCII) in folders of a thousand, on every format at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_names.h"
#include "compare/folder_space.h"

namespace {

using bench::kNames;
using bench::kPerFolder;

void BM_FolderSpace(benchmark::State& state) {
  // The short ones 8.3 names, as cameras make them.
  static const std::vector<std::string> names = bench::MakeNames(10000);
  for (auto _ : state) {
    compare::FolderSpace space(
        {host::FileSystem::kFat16, host::FileSystem::kFat32, host::FileSystem::kExfat}, "CARD");
    for (int i = 0; i < kNames; ++i) {
      if (i % kPerFolder == 0) space.Folder("folder " + std::to_string(i / kPerFolder));
      space.Entry({names[static_cast<std::size_t>(i)], 1000, false});
    }
    space.Finish();
    benchmark::DoNotOptimize(space.FolderClusters(host::FileSystem::kFat32, 4096));
  }
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_FolderSpace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
