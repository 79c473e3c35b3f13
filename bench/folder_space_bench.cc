// What counting the folders' entries adds to a walk: FolderSpace over a million names (a tenth
// of them long, one in fifty beyond ASCII) in folders of a thousand, on every format at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compare/folder_space.h"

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
        made.push_back("IMG_" + std::to_string(i % 10000) + ".JPG");
    }
    return made;
  }();
  return names;
}

void BM_FolderSpace(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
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
