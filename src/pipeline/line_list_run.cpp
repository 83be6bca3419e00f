/*
 * Compares two files as whole line lists, in one pass that reads, matches and lists them. The pass
 * loop and the result text come from the set-by-set compare's driver. All state travels in the
 * CompareRun, whose RunError decides whether the pass runs.
 */
#include "pipeline/line_list_run.h"

#include <string>

#include "engine/line_list_compare.h"
#include "engine/run_setup.h"
#include "listing/listing_framework.h"
#include "pipeline/compare_driver.h"

namespace lintrova {

void LineListPasses(CompareRun& run) {
  CompareHost& host = *run.host;
  TCompareOptions& o = run.Opt;
  int32_t pass = 0;
  BeginPasses(run);
  while (NextPass(run)) {
    ++pass;
    if (host.ProgressEnabled()) {
      run.Status("Reading Data File(%d) - Start Line = %d", pass, run.Set.NewAt.StartSkip + 1);
      host.InvertImages();
      host.ProcessEvents();
    }
    if (CanOverlap(run)) {
      OverlappedListSteps(run);
    } else {
      ReadLineLists(run);
      o.Totals.NewLongest = run.NewFile.Longest;
      o.Totals.OldLongest = run.OldFile.Longest;
      // With neither flag set, the lists go to the listing as read, unprocessed and unmatched.
      if (o.LinesDiffer || o.DpActive) {
        ProcessLineLists(run);
        if (!host.StopRequested()) MatchLineLists(run);
      }
    }
    if (host.ProgressEnabled()) {
      const int32_t start = run.Set.NewAt.StartSkip;
      // StartSkip counts the lines before the pass: 0 with 10 stored shows as 1 UpTo 10.
      run.Status("Generating Report(%d) - Start Line = %d UpTo Line = %d .", pass, start + 1,
                 start + run.Set.NewAt.StoredCount);
      host.ProcessEvents();
      host.InvertImages();
    }
    if (!host.StopRequested()) GenerateListing(run);
    host.SetImages(false, false);
    // Reading takes both files to their end unless stopped, so this is the
    // only pass; NextStartSkip is not advanced, and a second pass would
    // only read the same lines again.
    if (!o.InputExhausted) break;
  }
}

CompareOutcome RunLineListCompare(CompareRun& run, std::string& resultText) {
  PrepareRun(run);
  if (run.Opt.RunError == kRunErrorInvalidNumber) {
    // This return bypasses the release below and ResultMessage, so no result line is appended.
    FreeLineLists(run);
    resultText.clear();
    return CompareOutcome::kInvalidNumber;
  }
  // Any other error skips the pass but still reaches ResultMessage, which turns kRunErrorOpen into
  // kOpenFailed unless a stop was requested.
  if (run.Opt.RunError == 0) LineListPasses(run);
  FreeLineLists(run);
  return ResultMessage(run, resultText, kResultTextMax);
}

}  // namespace lintrova
