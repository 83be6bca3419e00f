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

// The steps of one pass (the whole compare is RunLineListCompare, in
// pipeline/line_list_run.h).
void ReadLineLists(CompareRun& run);
void ProcessLineLists(CompareRun& run);
void MatchLineLists(CompareRun& run);
void FreeLineLists(CompareRun& run);
// Whether the three steps can run with the Old list on a thread of its own
// (no Dp option, no compare columns, an Old file large enough to gain), and
// that way of running them: the lines, keys, links and pairs come out as
// the steps one after the other leave them.
bool CanOverlap(const CompareRun& run);
void OverlappedListSteps(CompareRun& run);

}  // namespace lintrova
