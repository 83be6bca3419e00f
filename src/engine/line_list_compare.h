// The unordered compare of two line lists: every New line is looked up
// anywhere in the Old file, and each line ends up matched (paired with an
// equal line of the other file), an exclusion (no equal line there) or a
// duplicate (a repetition of a text whose first equal line is already paired).
//
// The two lists are the run's line tables, grown line by line with no line
// limit: index 0 is an empty entry, 1..n the file's lines, n+1 the end entry.
// NewDpBefore/OldDpBefore keep the scan state each line was classified with,
// for the listing's re-read. The listing of the result is ListLineList.
#pragma once

#include <cstdint>
#include <string>

#include "engine/compare_result.h"
#include "engine/run_context.h"

namespace lintrova {

// Asks for the cache line at p ahead of its use. Written as an instruction
// the compiler keeps: it has dropped __builtin_prefetch from loops whose
// loads it sees as unused.
inline void PrefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// The whole compare: options, files and lists, the pass, the result text
// (at most 70 characters). RunError is left on the run as well.
CompareOutcome RunLineListCompare(CompareRun& run, std::string& resultText);

void LineListPasses(CompareRun& run);
void ReadLineLists(CompareRun& run);
void ProcessLineLists(CompareRun& run);
void MatchLineLists(CompareRun& run);
void FreeLineLists(CompareRun& run);

}  // namespace lintrova
