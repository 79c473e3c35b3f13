// Speed of the emulated DIR /S over a real tree, its listing written to /dev/null.
//
// The tree is TALLYGAP_BENCH_TREE (default /tmp/tallygap-t1m), made for example with
//   bench/make-tree.py --files 1000000 --seed 1 --out /tmp/tallygap-t1m
// and mapped as drive E:. Compare with `du -s --apparent-size -B1` of the same tree, both with
// the tree's metadata in the cache (run each once before timing).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "host/commands/dos_commands.h"
#include "host/files/drive_table.h"

namespace {

// Writes the listing to /dev/null, so the benchmark pays for the writes as a redirection would.
class NullOutput : public host::CommandOutput {
 public:
  NullOutput() : fd_(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  ~NullOutput() override { close(fd_); }
  void Out(std::string_view bytes) override {
    bytes_ += bytes.size();
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  void Message(std::string_view) override { ++messages_; }
  std::size_t bytes() const { return bytes_; }

 private:
  int fd_;
  std::size_t bytes_ = 0;
  int messages_ = 0;
};

std::string Tree() {
  const char* tree = std::getenv("TALLYGAP_BENCH_TREE");
  return tree != nullptr && *tree != '\0' ? tree : "/tmp/tallygap-t1m";
}

void Listing(benchmark::State& state, host::Personality personality) {
  host::DriveTable drives;
  drives.Map('E', Tree());
  if (access(Tree().c_str(), R_OK) != 0) {
    state.SkipWithError("no tree: set TALLYGAP_BENCH_TREE");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    NullOutput output;
    host::CommandContext context{drives, personality, output, nullptr};
    host::Dir(context, "E:\\/a /-w /-p /-o /-b /s");
    bytes = output.bytes();
  }
  state.counters["listing_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_DirTreeWindows95(benchmark::State& state) {
  Listing(state, host::Personality::kWindows95);
}
void BM_DirTreeMsDos622(benchmark::State& state) {
  Listing(state, host::Personality::kMsDos622);
}

BENCHMARK(BM_DirTreeWindows95)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DirTreeMsDos622)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
