// The listing of a line-list compare: both files re-read with their counts,
// then the New file's lines into ResultList1 and the Old file's into
// ResultList2, each in file order, as matched, exclusion, reformatted,
// duplicate or comment lines.
#pragma once

#include "engine/run_context.h"

namespace lintrova {

void ListLineList(CompareRun& run);

}  // namespace lintrova
