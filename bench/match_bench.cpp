// Matching one full compare set: the key buckets, the same-text chains and
// the sweeps that pair runs of equal lines, optionally the moved-line pass.
// The set is read once; each iteration restores its line tables untimed.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "pipeline/compare_driver.h"
#include "engine/input_reader.h"
#include "engine/line_matcher.h"

namespace lintrova::bench {
namespace {

// Args: input kind, edits per mille, Fmvl ticked.
void BM_FindMatchingLines(benchmark::State& state) {
  const auto kind = static_cast<InputKind>(state.range(0));
  // Longer than one set, so the set is full and the matcher cuts it.
  const InputPair& pair = GeneratedPair(kind, 20000, static_cast<int>(state.range(1)));
  DiscardingHost host;
  host.newName = pair.newName;
  host.oldName = pair.oldName;
  if (state.range(2) != 0) host.boxes.emplace_back("Fmvl", true);
  CompareRun run(host);
  PrepareRun(run);
  if (run.Opt.RunError != 0) {
    state.SkipWithError("the generated files could not be opened");
    return;
  }
  run.Opt.InputExhausted = false;
  ReadInput(run);
  ProcessLines(run);
  const std::vector<TLineEntry> newTable = run.Set.NewLineTable;
  const std::vector<TLineEntry> oldTable = run.Set.OldLineTable;
  const int32_t newCount = run.Set.NewAt.LineCount, oldCount = run.Set.OldAt.LineCount;
  const TDpScanState newDp = run.NewFile.Dp, oldDp = run.OldFile.Dp;
  const bool exhausted = run.Opt.InputExhausted;

  for (auto _ : state) {
    state.PauseTiming();
    run.Set.NewLineTable = newTable;
    run.Set.OldLineTable = oldTable;
    run.Set.NewAt.LineCount = run.Set.NewAt.StoredCount = newCount;
    run.Set.OldAt.LineCount = run.Set.OldAt.StoredCount = oldCount;
    run.NewFile.Dp = newDp;
    run.OldFile.Dp = oldDp;
    run.Opt.InputExhausted = exhausted;
    state.ResumeTiming();
    FindMatchingLines(run);
    benchmark::DoNotOptimize(run.Set.NewLineTable.data());
  }
  int32_t matched = 0;
  for (int32_t n = 1; n <= run.Set.NewAt.LineCount; ++n) matched += run.Set.NewLineTable[n].Matched;
  state.counters["set_lines"] = newCount;
  state.counters["kept_lines"] = run.Set.NewAt.LineCount;
  state.counters["matched"] = matched;
  state.SetItemsProcessed(state.iterations() * (newCount + oldCount));
  CloseInputFile(run.NewFile);
  CloseInputFile(run.OldFile);
}

constexpr int kSource = static_cast<int>(InputKind::kSource);
constexpr int kWorst = static_cast<int>(InputKind::kWorst);

BENCHMARK(BM_FindMatchingLines)
    ->ArgNames({"worst", "edits_per_mille", "fmvl"})
    ->Args({kSource, 1, 0})
    ->Args({kSource, 10, 0})
    ->Args({kSource, 100, 0})
    ->Args({kSource, 10, 1})
    ->Args({kWorst, 10, 0})
    ->Args({kWorst, 10, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lintrova::bench
