// The closing totals and statistics section of a listing.
#pragma once

#include "engine/run_context.h"

namespace lintrova {

void WriteStatistics(CompareRun& run);

}  // namespace lintrova
