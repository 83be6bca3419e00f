// Report lines and where they go: the entry point per compare set, the
// cleanup and routing of listing lines, plain lines, the heading, and the
// balancing of the two result lists for side-by-side output.
#pragma once

#include <string_view>

#include "engine/run_context.h"

namespace lintrova {

void GenerateListing(CompareRun& run);
// GenerateListing of a sequential compare set in its two steps (the first
// writes no line; see PrepareSequential).
void PrepareListing(CompareRun& run);
void WalkListing(CompareRun& run);
void AddReportLine(CompareRun& run, std::string_view line);
// AddReportLine for one side of a line-list listing, routed as when that
// side is listed, without counting it among the lines handed on: for a
// side listed on a thread of its own, whose caller counts.
void AddSideLine(CompareRun& run, std::string_view line, bool newSide);
// A report line as the lists take it: characters from 5 on with TABs
// expanded under Xtab and other control characters replaced, cut at 132
// characters. `buffer` holds kReportLineMax + 8 characters.
std::string_view CleanLine(const CompareRun& run, std::string_view line, char* buffer);
void AddPlainLine(CompareRun& run, std::string_view line);
void WriteHeading(CompareRun& run);
void BalanceResultLists(CompareRun& run);

// The result line of a run: appended even to a full list.
void AppendResultLine(CompareRun& run, std::string_view line);

}  // namespace lintrova
