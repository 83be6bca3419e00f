// Classification of one stored line under the chosen Don't-process option.
#pragma once

#include <vector>

#include "engine/dp_recognisers.h"
#include "engine/run_context.h"

namespace lintrova {

// Compare phase: classifies line E of F, blanking its comment part in Text
// and carrying the scan state of F to the next line.
void DpDispatch(CompareRun& run, TInputFile& F, TLineEntry& E);
// The same on scan state S; `host` is asked for the user's comment text
// (Dudc) and may be null under any other option.
// With `log`, the stretches the recogniser blanks are added to it.
void DpClassify(const TCompareOptions& o, CompareHost* host, TDpScanState& S, TLineEntry& E,
                DpBlankLog* log = nullptr);

// Listing phase: blanks the comment part of the re-read raw line in E.Text
// once more, by running the recogniser over the same bytes from the scan state
// the line was classified with. The line's flags and F's state stay as they
// are, so the listing always sees the compare phase's classification.
// `space` is its working space, kept by the caller over the lines of a set
// so that a line costs no allocation.
struct ReblankSpace {
  std::vector<char> Scratch;
  DpBlankLog Blanked;
};
void ReblankCommentPart(const CompareRun& run, TLineEntry& E, const TDpScanState& before, ReblankSpace& space);

// Blanking the stretches the compare phase's recogniser blanked in a line
// (kept by the reader that classified it, line_feed.h) again is what
// ReblankCommentPart does, without running the recogniser a second time.
void ReblankStretches(const CompareRun& run, TLineEntry& E, const BlankedStretches& blanked);

}  // namespace lintrova
