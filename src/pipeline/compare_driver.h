// The sequential compare from the option decoding to the result text: the
// passes over the compare sets, each read, matched and listed.
#pragma once

#include <string>

#include "engine/compare_result.h"
#include "engine/run_context.h"
#include "engine/run_setup.h"

namespace lintrova {

// Runs one compare (the line-list compare when Clnc is ticked is dispatched by
// the caller). Fills resultText (at most 70 characters) and returns what the
// run came to; RunError is left on the run as well. On kInvalidNumber nothing
// was compared and nothing was listed; the message was shown through the host.
CompareOutcome RunCompare(CompareRun& run, std::string& resultText);

// Steps of RunCompare; ResultMessage ends the line-list compare too.
void ComparePasses(CompareRun& run);
CompareOutcome ResultMessage(CompareRun& run, std::string& resultText, std::size_t maxLength);

// The pass loop of both compares: BeginPasses once, then NextPass before each
// pass, which sets the pass's start lines and is false when the run is over
// (input exhausted, stopped, or the listing aborted).
void BeginPasses(CompareRun& run);
bool NextPass(CompareRun& run);

}  // namespace lintrova
