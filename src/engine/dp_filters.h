// Classification of one stored line under the chosen Don't-process option.
#pragma once

#include "engine/run_context.h"

namespace lintrova {

// Compare phase: classifies line E of F, blanking its comment part in Text
// and carrying the scan state of F to the next line.
void DpDispatch(CompareRun& run, TInputFile& F, TLineEntry& E);
// The same on scan state S; `host` is asked for the user's comment text
// (Dudc) and may be null under any other option.
void DpClassify(const TCompareOptions& o, CompareHost* host, TDpScanState& S, TLineEntry& E);

// Listing phase: blanks the comment part of the re-read raw line in E.Text
// once more, by running the recogniser over the same bytes from the scan state
// the line was classified with. The line's flags and F's state stay as they
// are, so the listing always sees the compare phase's classification.
void ReblankCommentPart(CompareRun& run, TLineEntry& E, const TDpScanState& before);

}  // namespace lintrova
