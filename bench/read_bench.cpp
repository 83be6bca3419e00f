// Reading one compare set from both files and keying its lines: the block
// reads, the line split, the arena copies, blank squeezing and the key sums.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "pipeline/compare_driver.h"
#include "engine/input_reader.h"

namespace lintrova::bench {
namespace {

// Args: lines of the old file, lines per set (0: all), Dp item (0 none, 6 Dcpp).
void BM_ReadAndKey(benchmark::State& state) {
  const InputPair& pair = GeneratedPair(InputKind::kSource, static_cast<std::size_t>(state.range(0)), 10);
  DiscardingHost host;
  host.newName = pair.newName;
  host.oldName = pair.oldName;
  host.setLines = static_cast<int32_t>(state.range(1));
  host.dpIndex = static_cast<int>(state.range(2));
  CompareRun run(host);
  PrepareRun(run);
  if (run.Opt.RunError != 0) {
    state.SkipWithError("the generated files could not be opened");
    return;
  }
  int64_t bytes = 0, lines = 0;
  for (auto _ : state) {
    run.NewFile.Dp = TDpScanState{};
    run.OldFile.Dp = TDpScanState{};
    ReadInput(run);
    ProcessLines(run);
    benchmark::DoNotOptimize(run.Set.NewLineTable.data());
    benchmark::DoNotOptimize(run.Set.OldLineTable.data());
    bytes += run.NewFile.ConsumedOffset() + run.OldFile.ConsumedOffset();
    lines += run.Set.NewAt.LineCount + run.Set.OldAt.LineCount;
    FreeLineTexts(run);
  }
  CloseInputFile(run.NewFile);
  CloseInputFile(run.OldFile);
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(lines);
}

BENCHMARK(BM_ReadAndKey)
    ->ArgNames({"lines", "set", "dp"})
    ->Args({100000, 7999, 0})
    ->Args({100000, 0, 0})
    ->Args({100000, 0, 6})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lintrova::bench
