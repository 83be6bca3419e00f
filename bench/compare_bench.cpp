// A whole compare through RunCompare with a host that discards the listing:
// reading, matching and the listing writers of each type, over every set of
// a 100k-line pair.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "pipeline/compare_driver.h"

namespace lintrova::bench {
namespace {

constexpr const char* kTypes[] = {"Long", "Delta", "Ovsum", "Chng"};

// Args: listing type (index into kTypes), Fmvl ticked, Dp item, worst-case input.
void BM_RunCompare(benchmark::State& state) {
  const auto kind = state.range(3) != 0 ? InputKind::kWorst : InputKind::kSource;
  const InputPair& pair = GeneratedPair(kind, 100000, 10);
  int64_t listed = 0;
  for (auto _ : state) {
    DiscardingHost host;
    host.newName = pair.newName;
    host.oldName = pair.oldName;
    host.listType = kTypes[state.range(0)];
    if (state.range(1) != 0) host.boxes.emplace_back("Fmvl", true);
    host.dpIndex = static_cast<int>(state.range(2));
    CompareRun run(host);
    std::string result;
    RunCompare(run, result);
    if (run.Opt.RunError != 0) {
      state.SkipWithError("RunCompare failed");
      return;
    }
    listed = static_cast<int64_t>(host.list1.Count());
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["listing_lines"] = static_cast<double>(listed);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pair.oldBytes + pair.newBytes));
}

BENCHMARK(BM_RunCompare)
    ->ArgNames({"type", "fmvl", "dp", "worst"})
    ->Args({0, 0, 0, 0})  // Long
    ->Args({1, 0, 0, 0})  // Delta
    ->Args({2, 0, 0, 0})  // Ovsum
    ->Args({3, 0, 0, 0})  // Chng
    ->Args({0, 1, 0, 0})  // Long, Fmvl
    ->Args({0, 0, 6, 0})  // Long, Dcpp
    ->Args({0, 0, 0, 1})  // Long, worst case
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lintrova::bench
