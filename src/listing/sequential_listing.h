// The listing of a sequential compare set: the pre-pass over the re-read
// lines, the Long/Chng walk, the Delta/Ovsum group walk and the line writers.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/run_context.h"

namespace lintrova {

void MarkIdenticalSet(CompareRun& run);

// The listing's copy of a raw line before its comment part is blanked.
char* SaveRaw(CompareRun& run, const TLineEntry& E);
// The reformat test of a matched pair on the texts as they stand.
bool SameAfterReformat(const TCompareOptions& o, const TLineEntry& a, const TLineEntry& b);
// The listing of a set in two steps: the pre-pass (the lines as read, the
// reformat test, run lengths, the counts of the statistics) writes no line;
// the walk writes them.
void PrepareSequential(CompareRun& run);
void WalkSequential(CompareRun& run);

void ListMatchedLine(CompareRun& run, int32_t n, int32_t o, int32_t k);
void ListInsertedLine(CompareRun& run, int32_t n, int32_t o, int32_t k);
void ListDeletedLine(CompareRun& run, int32_t n, int32_t o, int32_t k);
void ListReformatPair(CompareRun& run, int32_t n, int32_t o, int32_t k);
void ListDpLine(CompareRun& run, int32_t n);

// The group walk of Delta and Ovsum.
void WalkDelta(CompareRun& run);
void WriteBlockCounts(CompareRun& run, int32_t m, int32_t i, int32_t d, int32_t r);

void EmitListedLine(CompareRun& run, std::string_view line);
void WriteNotShownLine(CompareRun& run);

}  // namespace lintrova
